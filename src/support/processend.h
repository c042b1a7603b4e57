#pragma once
// The end of a process that may leave a thread blocked in a library call:
// the exit-time clean-up of static objects (the library's own included)
// would pull the ground from under that thread when its call returns. Such
// a process ends at once instead, once its own work is done.

#include <functional>

namespace nvx {

// check says whether such a thread is still running; it is asked at the end.
void AddQuickEndCheck(std::function<bool()> check);

// To be returned from main: rc, or the process ends here with rc (output
// flushed, static objects left as they are) while any check says so.
int EndProcess(int rc);

} // namespace nvx
