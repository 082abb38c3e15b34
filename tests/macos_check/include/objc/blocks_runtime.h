// Check only, never used by a real build: GNUstep's headers include this
// when blocks are on; the two calls of Apple's <Block.h> they expect.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// void *_Block_copy(const void *aBlock);
void* _Block_copy(const void* aBlock);
// void _Block_release(const void *aBlock);
void _Block_release(const void* aBlock);

#ifdef __cplusplus
}
#endif
