/*
 * Simulates a restaurant's day as open bills and kitchen tickets that advance moves on. A step
 * moves the tickets, then the bills, then opens at most one bill and, every third step, may add an
 * order for a seated table; new tickets therefore stay "new" until the next step. sendToKitchen
 * both raises a bill's total and creates the ticket, which refers to its bill by number. All
 * choices draw on random, so adding or reordering calls to it changes the whole course of the day.
 */
#include "demo_day.h"

#include <algorithm>
#include <array>

namespace tavero::devservice {
namespace {

struct MenuItem {
    const char *name;
    std::int64_t price;
};

constexpr std::array kMenu{
    MenuItem{"Paneer Tikka", 320},  MenuItem{"Dal Makhani", 280},    MenuItem{"Jeera Rice", 180},
    MenuItem{"Butter Naan", 60},    MenuItem{"Masala Dosa", 150},    MenuItem{"Chicken Biryani", 340},
    MenuItem{"Chole Bhature", 190}, MenuItem{"Veg Thali", 260},      MenuItem{"Gulab Jamun", 110},
    MenuItem{"Mango Lassi", 120},   MenuItem{"Masala Chai", 40},     MenuItem{"Tandoori Roti", 35},
    MenuItem{"Palak Paneer", 290},  MenuItem{"Butter Chicken", 380}, MenuItem{"Filter Coffee", 60},
};

// Sides and drinks that tables order later on.
constexpr std::array kFollowUps{MenuItem{"Butter Naan", 60}, MenuItem{"Masala Chai", 40}, MenuItem{"Gulab Jamun", 110},
                                MenuItem{"Tandoori Roti", 35}, MenuItem{"Mango Lassi", 120}};

const char *nextTicketStatus(const std::string &status) {
    if (status == "new") return "preparing";
    if (status == "preparing") return "ready";
    return nullptr; // ready: served, so it leaves the kitchen
}

} // namespace

DemoDay::DemoDay() {
    // Mid-afternoon of a busy day: lunch is already in the till.
    m_day.salesToday = 118240;
    // Fits m_nextBill, which starts at 41, the number after these forty.
    m_day.billsToday = 40;
    for (int i = 0; i < 5; ++i)
        advance();
}

// The state must not be zero, or it would stay zero for good; from a non-zero seed these shifts
// never reach it. `below` must be above zero because of the modulo.
std::uint32_t DemoDay::random(std::uint32_t below) {
    // xorshift32: tiny and the same on every platform.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state % below;
}

void DemoDay::advance() {
    ++m_steps;
    advanceTickets();
    advanceBills();
    if (m_day.bills.size() < kMaxOpenBills) openBill();
    if (m_steps % 3 == 0) addFollowUpOrder();
}

void DemoDay::advanceTickets() {
    auto &tickets = m_day.tickets;
    for (auto &ticket : tickets) {
        const char *next = nextTicketStatus(ticket.status);
        // An empty status marks the ticket for the erase after the loop.
        ticket.status = next ? next : "";
    }
    std::erase_if(tickets, [](const KitchenTicket &t) { return t.status.empty(); });
}

// Relies on advanceTickets having run first in the step. Without a follow-up order, a bill opened
// in step 1 has its ticket preparing in step 2, ready in 3 and gone in 4, when the bill becomes
// served; it is billing in 5 and paid in 6.
void DemoDay::advanceBills() {
    auto &bills = m_day.bills;
    for (auto &bill : bills) {
        if (bill.status == "billing") {
            m_day.salesToday += bill.total;
            ++m_day.billsToday;
            bill.status.clear();
        } else if (bill.status == "served") {
            bill.status = "billing";
        } else {
            const bool inKitchen = std::any_of(m_day.tickets.begin(), m_day.tickets.end(),
                                               [&](const KitchenTicket &t) { return t.bill == bill.number; });
            if (!inKitchen) bill.status = "served";
        }
    }
    std::erase_if(bills, [](const OpenBill &b) { return b.status.empty(); });
}

void DemoDay::openBill() {
    OpenBill bill;
    bill.number = m_nextBill++;
    bill.status = "open";
    const auto roll = random(20);
    // Of the 20 rolls, 0 to 11 seat a table, 12 to 16 are takeaway and 17 to 19 delivery.
    if (roll < 12) {
        std::vector<std::string> free;
        for (int t = 1; t <= kTables; ++t) {
            const std::string name = "T" + std::to_string(t);
            if (std::none_of(m_day.bills.begin(), m_day.bills.end(),
                             [&](const OpenBill &b) { return b.table == name; }))
                free.push_back(name);
        }
        bill.channel = "dine-in";
        // free cannot be empty: advance calls this with at most 6 bills open, against 12 tables.
        bill.table = free[random(static_cast<std::uint32_t>(free.size()))];
    } else {
        bill.channel = roll < 17 ? "takeaway" : "delivery";
        bill.table = std::string(roll < 17 ? "Takeaway #" : "Delivery #") + std::to_string(bill.number);
    }
    auto lines = pickItems(1 + static_cast<int>(random(3)));
    m_day.bills.push_back(bill);
    // The list holds a copy, so the order must go to that one; a total added to the local bill
    // would be lost.
    sendToKitchen(m_day.bills.back(), std::move(lines));
}

void DemoDay::addFollowUpOrder() {
    // The pointers stay valid because nothing is added to or removed from the bills before this
    // method returns.
    std::vector<OpenBill *> seated;
    for (auto &bill : m_day.bills)
        if (bill.channel == "dine-in" && bill.status != "billing") seated.push_back(&bill);
    if (seated.empty()) return;
    OpenBill &bill = *seated[random(static_cast<std::uint32_t>(seated.size()))];
    const MenuItem &item = kFollowUps[random(kFollowUps.size())];
    // A served bill goes back to open, so it waits for the new ticket before moving on to payment.
    bill.status = "open";
    sendToKitchen(bill, {ItemLine{1 + static_cast<int>(random(3)), item.name, item.price}});
}

std::vector<ItemLine> DemoDay::pickItems(int count) {
    std::vector<ItemLine> lines;
    while (static_cast<int>(lines.size()) < count) {
        const MenuItem &item = kMenu[random(kMenu.size())];
        // A dish already picked is drawn again, so count must not exceed the menu's 15 dishes;
        // openBill asks for 1 to 3.
        if (std::any_of(lines.begin(), lines.end(), [&](const ItemLine &l) { return l.name == item.name; })) continue;
        // Goes by price alone, so chai and coffee also come in twos to fours, while dearer dishes
        // come as one or two.
        const bool bread = item.price < 100;
        lines.push_back(
            {bread ? 2 + static_cast<int>(random(3)) : 1 + static_cast<int>(random(2)), item.name, item.price});
    }
    return lines;
}

void DemoDay::sendToKitchen(OpenBill &bill, std::vector<ItemLine> lines) {
    // Charged when ordered, not when served: 2 Butter Naan at 60 and 1 Dal Makhani at 280 add 400.
    for (const auto &line : lines)
        bill.total += line.qty * line.price;
    m_day.tickets.push_back(KitchenTicket{m_nextKot++, bill.number, bill.table, "new", std::move(lines)});
}

} // namespace tavero::devservice
