#include "osip2/dialog.h"

#include <gmock/gmock.h>

#include "sip_text.h"

namespace qnz::test {
namespace {

using testing::ElementsAre;

const std::string alice = "<sip:alice@a.example>", bob = "<sip:bob@b.example>";
const std::string two_routes = "Record-Route: <sip:r1;lr>, <sip:r2;lr>\r\n";

message_ptr answer(int status, const std::string& more = "") {
    return sip_text{.status = status, .to = bob + ";tag=b", .more = more}.message();
}

std::vector<std::string> routes_of(const osip_dialog_t& dialog) {
    std::vector<std::string> texts;
    for (const from_ptr& route : dialog.route_set) texts.push_back(to_text(route.get()));
    return texts;
}

TEST(Dialog, CallerKeepsItsFirstRouteSetAndFollowsTheContact) {
    const auto dialog = osip_dialog_init_as_uac(*answer(180, "Contact: <sip:early@h>\r\n"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->call_id, "1@a.example");
    EXPECT_EQ(dialog->local_tag, "a");
    EXPECT_EQ(dialog->remote_tag, "b");
    EXPECT_EQ(dialog->local_cseq, 7);
    EXPECT_EQ(dialog->remote_cseq, -1);

    osip_dialog_update_route_set_as_uac(*dialog, *answer(183, two_routes));
    EXPECT_EQ(dialog->state, DIALOG_EARLY);
    EXPECT_EQ(to_text(dialog->remote_contact_uri.get()), "<sip:early@h>");

    osip_dialog_update_route_set_as_uac(*dialog,
                                        *answer(200, "Record-Route: <sip:r3>\r\nContact: <sip:late@h>\r\n"));
    EXPECT_EQ(dialog->state, DIALOG_CONFIRMED);
    EXPECT_EQ(to_text(dialog->remote_contact_uri.get()), "<sip:late@h>");
    EXPECT_THAT(routes_of(*dialog), ElementsAre("<sip:r1;lr>", "<sip:r2;lr>"));
}

TEST(Dialog, ConfirmedOneTakesNoRouteSet) {
    const auto dialog = osip_dialog_init_as_uac(*answer(200));
    osip_dialog_update_route_set_as_uac(*dialog, *answer(200, two_routes));
    EXPECT_TRUE(dialog->route_set.empty());
}

TEST(Dialog, CalleeSeesThePartiesTheOtherWayRound) {
    const auto dialog = osip_dialog_init_as_uas(*sip_text{.more = "Contact: <sip:alice@h>\r\n"}.message(),
                                                *answer(180, two_routes + "Contact: <sip:bob@h>\r\n"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->type, CALLEE);
    EXPECT_EQ(to_text(dialog->local_uri.get()), bob + ";tag=b");
    EXPECT_EQ(to_text(dialog->remote_uri.get()), alice + ";tag=a");
    EXPECT_EQ(to_text(dialog->remote_contact_uri.get()), "<sip:alice@h>");
    EXPECT_EQ(dialog->local_cseq, 7);
    EXPECT_EQ(dialog->remote_cseq, 7);

    const message_ptr reinvite =
        sip_text{.cseq = "9 INVITE", .more = "Record-Route: <sip:r3>\r\nContact: <sip:moved@h>\r\n"}
            .message();
    osip_dialog_update_route_set_as_uas(*dialog, *reinvite);
    osip_dialog_update_osip_cseq_as_uas(*dialog, *reinvite);
    EXPECT_EQ(to_text(dialog->remote_contact_uri.get()), "<sip:moved@h>");
    EXPECT_EQ(dialog->remote_cseq, 9);
    EXPECT_THAT(routes_of(*dialog), ElementsAre("<sip:r1;lr>", "<sip:r2;lr>"));
}

TEST(Dialog, CanBeginWithARequestFromTheFarEnd) {
    const auto dialog =
        osip_dialog_init_as_uac_with_remote_request(*sip_text{.to = bob + ";tag=b"}.message(), 3);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->local_tag, "b");
    EXPECT_EQ(dialog->local_cseq, 3);
    EXPECT_EQ(dialog->remote_cseq, 7);
}

TEST(Dialog, NeedsOurOwnTag) {
    EXPECT_FALSE(osip_dialog_init_as_uac(*sip_text{.status = 200, .from = alice}.message()));
    EXPECT_FALSE(osip_dialog_init_as_uac(*sip_text{.status = 200, .from = alice + ";tag"}.message()));
    EXPECT_FALSE(osip_dialog_init_as_uas(*sip_text{}.message(), *sip_text{.status = 200}.message()));
}

TEST(Dialog, MatchesResponses) {
    const auto tagged = osip_dialog_init_as_uac(*answer(180));
    const auto untagged = osip_dialog_init_as_uac(*sip_text{.status = 180}.message());
    const struct {
        sip_text response;
        int with_remote_tag, without;
    } cases[] = {
        {{.status = 200, .to = bob + ";tag=b"}, 0, 0},
        {{.status = 200, .to = bob + ";tag=fork"}, -1, 0},
        {{.status = 200, .to = bob + ";tag"}, -1, 0},
        {{.status = 200, .to = "<sip:carol@b.example>;tag=b"}, 0, -1},
        {{.status = 200, .to = "<tel:+123>;tag=b"}, 0, -1},
        {{.status = 200, .from = alice + ";tag=x", .to = bob + ";tag=b"}, -1, -1},
        {{.status = 200, .to = bob + ";tag=b", .call_id = "1"}, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(osip_dialog_match_as_uac(*tagged, *c.response.message()), c.with_remote_tag)
            << c.response.text();
        EXPECT_EQ(osip_dialog_match_as_uac(*untagged, *c.response.message()), c.without) << c.response.text();
    }
}

TEST(Dialog, MatchesRequests) {
    const auto tagged = osip_dialog_init_as_uas(*sip_text{}.message(), *answer(200));
    const sip_text old_invite{.from = alice};
    const auto untagged = osip_dialog_init_as_uas(*old_invite.message(), *old_invite.answer(200).message());
    const struct {
        sip_text request;
        int with_remote_tag, without;
    } cases[] = {
        {{.to = bob + ";tag=b"}, 0, 0},
        {{.to = bob}, -1, -1},
        {{.to = bob + ";tag"}, -1, -1},
        {{.to = bob + ";tag=x"}, -1, -1},
        {{.to = "<sip:carol@b.example>;tag=b"}, 0, -1},
        {{.from = alice, .to = bob + ";tag=b"}, -1, 0},
        {{.from = "<sip:eve@a.example>;tag=e", .to = bob + ";tag=b"}, -1, -1},
        {{.to = bob + ";tag=b", .call_id = "2@a.example"}, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(osip_dialog_match_as_uas(*tagged, *c.request.message()), c.with_remote_tag)
            << c.request.text();
        EXPECT_EQ(osip_dialog_match_as_uas(*untagged, *c.request.message()), c.without) << c.request.text();
    }
}

// In a call that we placed, our tag is the From tag of our INVITE, and so the To tag of the callee's
// requests.
TEST(Dialog, MatchesRequestsOfTheCallee) {
    const auto dialog = osip_dialog_init_as_uac(*answer(200));
    const struct {
        sip_text request;
        int result;
    } cases[] = {
        {{.from = bob + ";tag=b", .to = alice + ";tag=a"}, 0},
        {{.from = bob + ";tag=b", .to = alice}, -1},
        {{.from = bob + ";tag=b", .to = alice + ";tag=x"}, -1},
        {{.from = bob + ";tag=x", .to = alice + ";tag=a"}, -1},
        {{.from = alice + ";tag=a", .to = bob + ";tag=b"}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(osip_dialog_match_as_uas(*dialog, *c.request.message()), c.result) << c.request.text();
    }
}

}  // namespace
}  // namespace qnz::test
