"""Real web servers and proxies for a lab."""

import sys

NGINX = """
daemon off; master_process off; pid {folder}/nginx.pid; error_log {folder}/nginx.log;
events {{}}
http {{
    access_log off;
    types {{ text/html html; }}
    default_type application/octet-stream;
    server {{
        listen 80;
        root {folder};
        client_body_temp_path {folder}/incoming;
        client_max_body_size 0;
        location /chunked/ {{ alias {folder}/; ssi on; }}
        location /late/ {{ proxy_pass http://127.0.0.1:82/; }}
        location /upload {{ proxy_pass http://127.0.0.1:81; }}
    }}
    server {{
        listen 127.0.0.1:81;
        default_type text/html;
        client_max_body_size 0;
        return 200 "<title>Stored</title>";
    }}
}}
"""

# Answers late enough for a block page to win the race.
LATE_SERVER = """
import http.server, time
class Late(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        time.sleep(0.3)
        super().do_GET()
http.server.socketserver.ThreadingTCPServer(("127.0.0.1", 82), Late).serve_forever()
"""


def page(name):
    return f"<html><head><title>Page {name}</title></head><body>All about {name}.</body></html>\n"


def serve_pages(host, folder):
    """/one.html to /three.html, also below /chunked/ and /late/; a binary /tool.exe; and /upload."""
    for name in ("one", "two", "three"):
        (folder / f"{name}.html").write_text(page(name))
    (folder / "tool.exe").write_bytes(b"MZ" + b"x" * 3000)
    (folder / "nginx.conf").write_text(NGINX.format(folder=folder))
    host.serve(82, sys.executable, "-c", LATE_SERVER, cwd=folder)
    host.serve(80, "nginx", "-e", folder / "nginx.log", "-c", folder / "nginx.conf")


def serve_proxy(host, folder, upstream):
    """On port 3128. Every site is fetched from the upstream server, so that no name has to resolve."""
    (folder / "tinyproxy.conf").write_text(f"Port 3128\nListen 0.0.0.0\nUpstream http {upstream.address}:80\n")
    host.serve(3128, "tinyproxy", "-d", "-c", folder / "tinyproxy.conf")
