/*
 * Defines the single pool that LockPool<10>::instance() answers throughout the process.
 */
#include "alarmstore/common/LockPool.h"

namespace Kofafm {
namespace {

LockPool<10> processPool;

}  // namespace

template <>
LockPool<10>& LockPool<10>::instance() {
    return processPool;
}

}  // namespace Kofafm
