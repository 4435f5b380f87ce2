#include "silentabort.h"

#include <QString>

#include "messageservice.h"

bool runGuarded(const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const SilentAbort&) {
        // The handler has already told the operator.
    } catch (const std::exception& e) {
        // Our exceptions carry the operator's text in UTF-8.
        msg::error(applicationTitle(), QString::fromUtf8(e.what()));
    } catch (...) {
        msg::error(applicationTitle(), QStringLiteral("发生了未知错误，操作未完成。"));
    }
    return false;
}
