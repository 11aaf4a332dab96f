/*
 * Both operations throw at once; co_return makes them coroutines, so PasskeyUnavailable reaches
 * whoever awaits the task.
 */
#include "auth/passkey_bridge.h"

QCoro::Task<boost::json::object> performPasskeyLogin(boost::json::object)
{
    throw PasskeyUnavailable();
    co_return {};
}

QCoro::Task<boost::json::object> performPasskeyRegister(boost::json::object)
{
    throw PasskeyUnavailable();
    co_return {};
}
