#!/usr/bin/python3
# The FTP peer of the network tests (pyftpdlib from the system's packages), on
# loopback only: user "tester", password "secret", home folder argv[1]. Every
# command it receives is appended to the file argv[2] (passwords left out). Prints
# its port on the first line and serves until its standard input closes.
import logging, sys, threading
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

home, log_path = sys.argv[1], sys.argv[2]
logging.basicConfig(level=logging.CRITICAL)


class LoggingHandler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        with open(log_path, "a") as log:
            log.write((cmd if cmd == "PASS" else line) + "\n")
        return super().pre_process_command(line, cmd, arg)


authorizer = DummyAuthorizer()
authorizer.add_user("tester", "secret", home, perm="elradfmwMT")
LoggingHandler.authorizer = authorizer
LoggingHandler.passive_ports = None
LoggingHandler.auth_failed_timeout = 0.1  # a refused login answers at once
server = FTPServer(("127.0.0.1", 0), LoggingHandler)
print(server.address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
