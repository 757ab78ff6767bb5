# A page for headless Chromium, which pictures a page once it has loaded: the address
# given in a frame, and a picture that takes `seconds` to come, so that the page finishes
# loading (and is pictured) only once the frame had that time to connect and draw. Each
# new load of the page waits `seconds` longer (a minute at most): a busy machine may need
# longer than the first wait to connect and draw, however often it is tried.
# Usage: browser-page.py PORT ADDRESS SECONDS (PORT 0: a free one); prints the port once
# it listens.
import http.server
import sys
import time

PORT, ADDRESS, SECONDS = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])


LOADS = 0


class Page(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        global LOADS
        if self.path.startswith('/slow'):
            time.sleep(min(SECONDS * max(LOADS, 1), 60))
            body, kind = b'GIF89a\x01\x00\x01\x00\x00\x00\x00;', 'image/gif'
        else:
            LOADS += 1
            body = ('<html><body style="margin:0"><iframe src="%s" '
                    'style="border:0;width:100%%;height:100vh"></iframe>'
                    '<img src="/slow" style="display:none"></body></html>' % ADDRESS).encode()
            kind = 'text/html'
        self.send_response(200)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(('127.0.0.1', PORT), Page)
print(server.server_address[1], flush=True)
server.serve_forever()
