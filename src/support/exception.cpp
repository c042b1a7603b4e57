/*
 * Gives an exception's user text: ours directly, and for others, what() read as UTF-8.
 */
#include "exception.h"

namespace nvx {

QString ExceptionMessage(const std::exception& e)
{
    if (auto* ours = dynamic_cast<const Exception*>(&e))
        return ours->message();
    return QString::fromUtf8(e.what());
}

} // namespace nvx
