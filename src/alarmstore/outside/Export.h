#pragma once

/// ALARMSTORE_API marks what the system's library exports, ALARMSTORE_PLATFORM_API what the platform's does.
/// Every other symbol is hidden.
#if defined(_WIN32)
#if defined(ALARMSTORE_BUILD)
#define ALARMSTORE_API __declspec(dllexport)
#else
#define ALARMSTORE_API __declspec(dllimport)
#endif
#if defined(ALARMSTORE_PLATFORM_BUILD)
#define ALARMSTORE_PLATFORM_API __declspec(dllexport)
#else
#define ALARMSTORE_PLATFORM_API __declspec(dllimport)
#endif
#else
#define ALARMSTORE_API __attribute__((visibility("default")))
#define ALARMSTORE_PLATFORM_API __attribute__((visibility("default")))
#endif
