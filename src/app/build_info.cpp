/*
 * Exposes values fixed at build time through functions. When the build defines no macro for a
 * value, a default is used, so the launcher still compiles. The version defaults to "0.0.0", and
 * updates and release mode default to off.
 */
#include "app/build_info.hpp"

#ifndef VESPERUN_DEV_CHECKOUT
#define VESPERUN_DEV_CHECKOUT ""
#endif
#ifndef VESPERUN_REPO_URL
#define VESPERUN_REPO_URL "https://github.com/vesperun-recomp/vesperun1-recomp"
#endif
#ifndef VESPERUN_APP_ID
#define VESPERUN_APP_ID "io.github.vesperun-recomp.launcher"
#endif
#ifndef VESPERUN_NO_UPDATES
// These two are numeric flags. updates_disabled and release_build compare them with zero, so any
// nonzero value counts as set.
#define VESPERUN_NO_UPDATES 0
#endif
#ifndef VESPERUN_RELEASE_BUILD
#define VESPERUN_RELEASE_BUILD 0
#endif
#ifndef VESPERUN_UPDATE_PUBKEY
#define VESPERUN_UPDATE_PUBKEY ""
#endif
#ifndef VESPERUN_VERSION
#define VESPERUN_VERSION "0.0.0"
#endif

std::string_view dev_checkout() {
    return VESPERUN_DEV_CHECKOUT;
}
std::string_view repo_url() {
    return VESPERUN_REPO_URL;
}
std::string_view app_id() {
    return VESPERUN_APP_ID;
}
std::string_view app_version() {
    return VESPERUN_VERSION;
}
bool updates_disabled() {
    return VESPERUN_NO_UPDATES != 0;
}
bool release_build() {
    return VESPERUN_RELEASE_BUILD != 0;
}
std::string_view update_public_key() {
    return VESPERUN_UPDATE_PUBKEY;
}
