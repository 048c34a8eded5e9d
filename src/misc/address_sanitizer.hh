#pragma once

// VESK_ADDRESS_SANITIZER is defined in the units built with the address
// sanitizer.  GCC says __SANITIZE_ADDRESS__, clang before 17 only
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VESK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_ADDRESS_SANITIZER 1
#endif
#endif
