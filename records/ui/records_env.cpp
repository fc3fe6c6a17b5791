#include "records/ui/records_env.h"

#include "app/core/app_env.h"
#include "app/ui/main_win_frm.h"

namespace hs {

RecordsContext RecordsContextOf(const TMainWinFrm &mw)
{
    RecordsContext c;
    c.db = mw.env().db;
    c.cipher = mw.env().cipher;
    c.clock = mw.env().clock;
    c.sink = mw.env().sink;
    c.shopId = mw.session().ShopId();
    c.userId = mw.session().UserId();
    return c;
}

} // namespace hs
