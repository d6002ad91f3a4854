#include <gmock/gmock.h>

#include "alarmstore/outside/Receiver.h"
#include "alarmstore/outside/faultbase/ServiceFronts.h"

namespace Kofafm::test {
namespace {

struct TrustsAlice : Receiver {
    bool isLoggedIn(const ClientOPInfo_t& client) override { return client.userName == "alice"; }
    bool hasRight(const std::string& neFdn, const std::string& right,
                  const Kofasm::SecurityToken& token) override {
        return neFdn == "NE=1" && right == "read" && token.value == "alice";
    }
};

void expectAliceAdmitted(bool admitted) {
    EXPECT_EQ(CFMClientMgr::instance()->SessionExist({"alice", "1"}), admitted);
    EXPECT_EQ(CMOAuditMgr::instance()->getMoAudit()->hasRight("NE=1", "read", {"alice"}), admitted);
}

TEST(HostReceiver, WithoutOneNobodyIsLoggedInOrHasARight) {
    expectAliceAdmitted(false);
    Receiver::install(std::make_shared<TrustsAlice>());
    expectAliceAdmitted(true);
    Receiver::install(nullptr);
    expectAliceAdmitted(false);
}

}  // namespace
}  // namespace Kofafm::test
