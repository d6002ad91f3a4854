#pragma once

#include "alarmstore/outside/alarmsql/AlarmRows.h"

/// The columns of the temporary tables. The first holds the log id of the row that is meant.
namespace Kofafm::TempLayout {

RowLayout change();
RowLayout clear();
RowLayout acknowledgement();
RowLayout deletion();

}  // namespace Kofafm::TempLayout
