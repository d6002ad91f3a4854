#pragma once

#include <ace/Guard_T.h>
#include <ace/RW_Thread_Mutex.h>
#include <ace/Thread_Mutex.h>

namespace Kofafm {

using MutexGuard = ACE_Guard<ACE_Thread_Mutex>;
using ReadGuard = ACE_Read_Guard<ACE_RW_Thread_Mutex>;
using WriteGuard = ACE_Write_Guard<ACE_RW_Thread_Mutex>;

}  // namespace Kofafm
