"""A scripted Tavero service over HTTPS for the accessibility tests: it signs anyone in and
serves a generated desk of N bills and N kitchen tickets. Each dashboard reply is one round
later than the one before, and every figure of the Home tab changes from round to round, so
a refresh changes what the stat cards show."""

import json
import ssl
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STATUSES = ("open", "billed", "kot sent", "packing", "ready")
CHANNELS = ("dine-in", "takeaway", "swiggy", "zomato")
DISHES = ("Paneer Tikka", "Jeera Rice", "Butter Naan", "Dal Makhani")
KITCHEN_STATUSES = ("new", "preparing", "ready", "served")

USER = {"name": "Ananya Rao", "role": "owner"}
VENUE = {"name": "Saffron Table", "slug": "saffron-table", "product": "Tavero POS", "planOpen": True}


def rupees(amount):
    return "\u20b9" + format(amount, ",")


def dashboard(entries, round_):
    orders = [{"table": "T%d" % (i + 1), "status": STATUSES[i % len(STATUSES)],
               "channel": CHANNELS[i % len(CHANNELS)], "totalLabel": rupees(180 + (i * 7919) % 24000)}
              for i in range(entries)]
    kitchen = [{"table": "T%d" % (i + 1), "status": KITCHEN_STATUSES[i % len(KITCHEN_STATUSES)],
                "lines": [{"qty": 1 + (i + n) % 4, "name": DISHES[(i + n) % len(DISHES)]} for n in range(1 + i % 2)]}
               for i in range(entries)]
    return {"stats": {"day": "Tue, 22 Dec", "salesTodayLabel": rupees(100000 + 1000 * round_),
                      "billsToday": 80 + round_, "openOrders": entries + round_, "kitchenTickets": entries + 2 * round_,
                      "orders": orders, "kitchen": kitchen}}


class ScriptedDeskService:
    def __init__(self, entries=500):
        self.entries = entries
        self.rounds = 0  # dashboard replies sent
        self.lock = threading.Lock()
        self.server = None

    def start(self, cert, key, port):
        service = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def reply(self, status, document):
                body = json.dumps(document).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                if self.headers.get("Authorization") != "Bearer a11y-token":
                    return self.reply(401, {"error": "Sign in again."})
                if self.path == "/api/native/me":
                    return self.reply(200, {"user": USER, "venue": VENUE})
                if self.path == "/api/native/dashboard":
                    with service.lock:
                        round_ = service.rounds
                        service.rounds += 1
                    return self.reply(200, dashboard(service.entries, round_))
                return self.reply(404, {"error": "No such page."})

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                self.rfile.read(length)
                if self.path == "/api/native/login":
                    return self.reply(200, {"token": "a11y-token", "user": USER, "venue": VENUE})
                return self.reply(404, {"error": "No such page."})

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def dashboard_rounds(self):
        with self.lock:
            return self.rounds

    def stop(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
