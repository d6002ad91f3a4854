/*
 * Checks that an FDN update finds its fields by name in any order, ignores a name it does not
 * know, reads the type as a number, and survives being written and read again.
 */
#include <gmock/gmock.h>

#include "alarmstore/outside/faultbase/FdnUpdateSource.h"

namespace Kofafm::test {
namespace {

using testing::FieldsAre;

TEST(FdnUpdate, IsReadByNameAndWrittenAsItIsRead) {
    const FdnUpdateSource read({{"neType", "77"},
                                {"newNeFdn", "d"},
                                {"other", "x"},
                                {"oldFdn", "a"},
                                {"newFdn", "c"},
                                {"oldNeFdn", "b"}});
    EXPECT_THAT(read, FieldsAre("a", "b", "c", "d", 77));
    EXPECT_THAT(FdnUpdateSource(read.toNameValues()), FieldsAre("a", "b", "c", "d", 77));
}

}  // namespace
}  // namespace Kofafm::test
