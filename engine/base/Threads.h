#pragma once
// Whether this build can start threads. A web page built without them (no
// shared memory, so any plain web server can serve it) cannot: what would run
// on a thread of its own runs on the calling thread instead.
namespace eng {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHaveThreads = false;
#else
inline constexpr bool kHaveThreads = true;
#endif

}  // namespace eng
