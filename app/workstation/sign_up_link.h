#pragma once

namespace hs {

struct AppEnv;
class TLoginFrm;

// The login window's sign-up link opens the clinic sign-up window over it.
void AttachSignUp(TLoginFrm &login, const AppEnv &env);

} // namespace hs
