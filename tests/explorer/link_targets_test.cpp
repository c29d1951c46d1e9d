/*
 * Tests how a document preview handles a link. CheckedUri trims the address and accepts only web
 * and mail addresses; it removes mail attachment parameters and refuses control characters.
 * LinkAction turns a link into one of three actions, checked here against a page count of 5.
 * LinkStatusText produces the status line's text. Each test runs a table of cases through one
 * loop.
 */
#include "explorer/preview/link_targets.h"

#include <gtest/gtest.h>

namespace {

using explorer::TLinkAction;
using foundation::LinkKind;
using foundation::PageLink;

// An empty expected string means the address is refused. The scheme's case is kept as written, and
// only the surrounding spaces are trimmed. Refused inputs include the C1 control 0x85, DEL,
// option-like text, and a scheme with no host.
TEST(LinkTargets, OnlyWebAndMailAddressesWithoutControlCharactersOpen) {
    const struct {
        QString uri, expected;
    } cases[] = {
        {"https://example.org/a?b=c", "https://example.org/a?b=c"},
        {"HTTP://Example.org", "HTTP://Example.org"},
        {"  https://example.org/ ", "https://example.org/"},
        {"mailto:a@example.org", "mailto:a@example.org"},
        // attach and attachment go, in any case, also percent-encoded; other parameters stay.
        {"mailto:a@example.org?attach=/etc/passwd&subject=Hi", "mailto:a@example.org?subject=Hi"},
        {"MAILTO:a@example.org?ATTACHMENT=~/.ssh/id_rsa", "MAILTO:a@example.org"},
        {"mailto:a@example.org?subject=x&%61ttach=/x&body=attach", "mailto:a@example.org?subject=x&body=attach"},
        {"mailto:a@example.org?Attach%6Dent=/x", "mailto:a@example.org"},
        {QStringLiteral("https://exa") + QChar(0) + "mple.org", ""},
        {"https://example.org/\nfake", ""},
        {"https://example.org/\x1b[2J", ""},
        {QStringLiteral("https://example.org/") + QChar(0x85), ""},
        {QStringLiteral("https://example.org/") + QChar(0x7F), ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.org/x", ""},
        {"smb://server/share", ""},
        {"--help", ""},
        {"-https://example.org", ""},
        {"https:", ""},
        {"http:///path", ""},
        {"", ""},
    };
    // The input is streamed with each failure so the report names the case that broke.
    for (const auto &c : cases)
        EXPECT_EQ(explorer::CheckedUri(c.uri), c.expected) << c.uri.toStdString();
}

// Builds a PageLink from its three fields, so each table row stays on one line.
PageLink link(LinkKind kind, const char *uri, int page) {
    PageLink made;
    made.kind = kind;
    made.uri = uri;
    made.page = page;
    return made;
}

// With 5 pages, page 3 gives GoToPage, while pages 6 and 0 give Nothing with page 0. A Uri link
// carries its checked address, stripped of attach.
TEST(LinkTargets, PagesGoThereAndEveryOtherActionDoesNothing) {
    const struct {
        PageLink link;
        TLinkAction::Kind kind;
        QString uri;
        int page;
    } cases[] = {
        {link(LinkKind::Uri, "mailto:x@example.org?attach=a&subject=s", 0), TLinkAction::OpenUri,
         "mailto:x@example.org?subject=s", 0},
        {link(LinkKind::Uri, "file:///bin/sh", 0), TLinkAction::Nothing, "", 0},
        {link(LinkKind::Page, "", 3), TLinkAction::GoToPage, "", 3},
        {link(LinkKind::Page, "", 6), TLinkAction::Nothing, "", 0},
        {link(LinkKind::Page, "", 0), TLinkAction::Nothing, "", 0},
        {link(LinkKind::Launch, "https://example.org", 0), TLinkAction::Nothing, "", 0},
        {link(LinkKind::RemoteGoTo, "", 2), TLinkAction::Nothing, "", 0},
        {link(LinkKind::JavaScript, "", 0), TLinkAction::Nothing, "", 0},
        {link(LinkKind::SubmitForm, "https://example.org", 0), TLinkAction::Nothing, "", 0},
        {link(LinkKind::Other, "", 0), TLinkAction::Nothing, "", 0},
    };
    for (const auto &c : cases) {
        const TLinkAction action = explorer::LinkAction(c.link, 5);
        EXPECT_EQ(action.kind, c.kind) << static_cast<int>(c.link.kind) << " " << c.link.uri;
        EXPECT_EQ(action.uri, c.uri) << c.link.uri;
        EXPECT_EQ(action.page, c.page);
        // Uri and Page kinds are skipped here, because their refused cases are not required to
        // give a reason.
        if (c.link.kind != LinkKind::Uri && c.link.kind != LinkKind::Page) {
            EXPECT_FALSE(action.reason.isEmpty()) << "the status line says why nothing happens";
        }
    }
}

// A page link is shown as "Seite 3". A carriage return in an address is shown as U+FFFD, and
// Launch is shown as blocked.
TEST(LinkTargets, TheStatusLineNamesTheTargetWithoutControlCharacters) {
    EXPECT_EQ(explorer::LinkStatusText(link(LinkKind::Page, "", 3)), "Seite 3");
    EXPECT_EQ(explorer::LinkStatusText(link(LinkKind::Uri, "https://a.example/\rfake", 0)),
              QStringLiteral("https://a.example/\uFFFDfake"));
    EXPECT_EQ(explorer::LinkStatusText(link(LinkKind::Launch, "", 0)), "Startet ein Programm (gesperrt)");
}

}  // namespace
