// Every payload reader of the core over any JSON document. Input: JSON text (inputs that do
// not parse are skipped; the reply decoder's own target covers those). Properties: the
// lenient readers (stats view, figures, orders, tickets, code notice) never fail and fall
// back to their defaults; the strict ones fail with TypeFailure exactly when a present member
// has the wrong type, and the proof reader refuses a missing or empty proof with
// ApiException("That code could not be verified.", 0).
#include "api/desk_document.h"
#include "api/payloads.h"
#include "api/text_form.h"
#include "core/failures.h"
#include "fuzz_support.h"
#include "screens/common/code_replies.h"
#include "screens/home/home_tabs.h"

using namespace tavero;
using tavero::fuzz::check;

namespace {

// The member as the readers see it: null counts as absent.
const Json *present(const Json &doc, const char *key) {
    if (!doc.is_object()) return nullptr;
    const auto it = doc.find(key);
    return it == doc.end() || it->is_null() ? nullptr : &*it;
}

void checkLenientReaders(const Json &doc) {
    const Json &stats = payloads::statsView(&doc);
    check(stats.is_object(), "the stats view is an object");
    const Json *nested = present(doc, "stats");
    if (doc.is_object())
        check(&stats == (nested && nested->is_object() ? nested : &doc),
              "the stats view is \"stats\" when it is an object, else the document");

    // The bills and tickets as the session holds them: in the desk, as text.
    const DeskDocument desk(doc);
    const std::vector<Json> orders = desk.objectEntries(DeskDocument::List::Orders);
    const std::vector<Json> tickets = desk.objectEntries(DeskDocument::List::Kitchen);
    for (const Json &entry : orders) {
        check(entry.is_object(), "order entries are objects");
        const screens::RowTexts view = screens::entryTexts(screens::RowKind::Order, entry);
        const QString &title = view.text(screens::RowText::Title);
        check(!present(entry, "table") ? title == QStringLiteral("Order") : title == textForm(entry["table"]),
              "an order's title is its table, default Order");
        check(view.text(screens::RowText::Subtitle).contains(QStringLiteral(" \u00B7 ")),
              "an order's second line joins two parts");
    }
    for (const Json &ticket : tickets) {
        const screens::RowTexts view = screens::entryTexts(screens::RowKind::Ticket, ticket);
        const QString &badge = view.text(screens::RowText::Badge);
        check(badge == badge.toUpper(), "a ticket's badge is in capitals");
        check(view.text(screens::RowText::Text) == screens::kitchenItemsText(ticket), "a ticket lists its items text");
    }
    const screens::DayFigures figures = screens::dayFigures(stats, orders.size(), tickets.size());
    if (!present(stats, "openOrders"))
        check(figures.openOrders == QString::number(orders.size()), "open orders default to the count of entries");
    if (!present(stats, "kitchenTickets"))
        check(figures.kitchenTickets == QString::number(tickets.size()),
              "kitchen tickets default to the count of tickets");
    if (!present(stats, "salesTodayLabel")) check(figures.sales == QStringLiteral("₹0"), "sales default to ₹0");

    const QString notice = screens::codeSentNotice(doc);
    check((!notice.isEmpty() && notice.endsWith(QLatin1Char('.'))) || notice.startsWith(QStringLiteral("Dev code: ")),
          "the code notice is one of its sentences");
}

template <typename Read>
void checkStrict(const Json &doc, const char *key, bool (Json::*rightType)() const noexcept, Read read) {
    const Json *member = present(doc, key);
    try {
        const auto value = read(doc, key);
        check(!member || (member->*rightType)(), "a member of the wrong type is refused");
        check(value.has_value() == (member != nullptr), "a present member is read, an absent one is not");
    } catch (const TypeFailure &) {
        check(member && !(member->*rightType)(), "only a member of the wrong type is refused");
    }
}

void checkStrictReaders(const Json &doc) {
    checkStrict(doc, "user", &Json::is_object, payloads::optionalObject);
    checkStrict(doc, "venue", &Json::is_object, payloads::optionalObject);
    for (const char *key : {"token", "error", "proof"})
        checkStrict(doc, key, &Json::is_string, payloads::optionalText);

    const Json *token = present(doc, "token");
    check(payloads::hasTokenText(doc) == (token && token->is_string()), "a code login counts only with a token text");

    const Json *proof = present(doc, "proof");
    try {
        const QString text = screens::proofFrom(doc);
        check(proof && proof->is_string() && !text.isEmpty(), "only a non-empty proof text is taken");
    } catch (const TypeFailure &) {
        check(proof && !proof->is_string(), "a proof of another type is a type failure");
    } catch (const ApiException &e) {
        check(!proof || (proof->is_string() && proof->get<std::string>().empty()),
              "a missing or empty proof is refused");
        check(e.statusCode == 0 && e.message == QStringLiteral("That code could not be verified."),
              "the refusal is the fixed sentence with status 0");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const Json doc = Json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    checkLenientReaders(doc);
    checkStrictReaders(doc);
    // The readers also meet the nested objects, such as a "stats" or "venue" of any shape.
    if (doc.is_object())
        for (const auto &[key, value] : doc.items())
            if (value.is_object()) {
                checkLenientReaders(value);
                checkStrictReaders(value);
            }
    return 0;
}
