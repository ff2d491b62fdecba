# Sourced: serves build/web/ on a free port of 127.0.0.1 and waits until it answers. Sets
# web_url to its address and web_server to the server's process, which the caller stops.
web_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$web_port" --bind 127.0.0.1 --directory build/web >/dev/null 2>&1 &
web_server=$!
web_url="http://127.0.0.1:$web_port/"
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('$web_url')" 2>/dev/null && break
  sleep 0.1
done
