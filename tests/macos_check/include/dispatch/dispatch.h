// Check only, never used by a real build: the Grand Central Dispatch calls
// the macOS window makes, as Apple's documentation gives them.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// typedef NSObject<OS_dispatch_queue> *dispatch_queue_t;  (an opaque object here)
typedef struct dispatch_queue_s* dispatch_queue_t;
// typedef void (*dispatch_function_t)(void *);
typedef void (*dispatch_function_t)(void*);
// dispatch_queue_main_t dispatch_get_main_queue(void);
dispatch_queue_t dispatch_get_main_queue(void);
// void dispatch_async_f(dispatch_queue_t queue, void *context, dispatch_function_t work);
void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work);
// typedef uint64_t dispatch_time_t;
typedef unsigned long long dispatch_time_t;
// #define DISPATCH_TIME_NOW (0ull)
#define DISPATCH_TIME_NOW (0ull)
// dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);
dispatch_time_t dispatch_time(dispatch_time_t when, long long delta);
// void dispatch_after_f(dispatch_time_t when, dispatch_queue_t queue, void *context,
//                       dispatch_function_t work);
void dispatch_after_f(dispatch_time_t when, dispatch_queue_t queue, void* context,
                      dispatch_function_t work);

#ifdef __cplusplus
}
#endif
