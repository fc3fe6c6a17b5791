#include "app/workstation/sign_up_link.h"

#include "admin/ui/reg_units_frm.h"
#include "app/ui/login_frm.h"

namespace hs {

void AttachSignUp(TLoginFrm &login, const AppEnv &env)
{
    QObject::connect(&login, &TLoginFrm::signUpRequested, &login,
                     [&env, &login] { ShowRegUnits(env, &login); });
}

} // namespace hs
