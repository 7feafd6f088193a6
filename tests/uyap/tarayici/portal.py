#!/usr/bin/env python3
"""A stand-in portal over HTTPS whose pages call the local signing service with
fetch as the portals do and show what they could read: "/" lists the
certificates and has the document verified, "/imza" lists them, has the
document signed with the first ready certificate and the result verified.
usage: portal.py CERT KEY UDF_BASE64_FILE [PORT]"""
import ssl, sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CERT, KEY, UDF = sys.argv[1:4]
PORT = int(sys.argv[4]) if len(sys.argv) > 4 else 443
HEAD = b'''<!doctype html><html><head><meta charset="utf-8"><title>WAIT</title></head>
<body><pre id="result">pending</pre><script>
const svc = new URLSearchParams(location.search).get('svc') || 'http://127.0.0.1:5975';
async function call(url, opts) {
  try {
    const r = await fetch(url, opts);
    return {ok: true, status: r.status, body: await r.text()};
  } catch (e) { return {ok: false, error: String(e)}; }
}
function post(path, body) {
  return call(svc + path, {method: 'POST', credentials: 'include',
    headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body)});
}
function data(res) {
  try { return JSON.parse(res.body).data; } catch (e) { return null; }
}
'''
PAGE = HEAD + b'''(async () => {
  const out = {origin: location.origin, svc: svc};
  const udf = await (await fetch('/udf.b64')).text();
  out.get = await call(svc + '/api/v1/signature/getCertificates', {credentials: 'include'});
  out.post = await call(svc + '/api/v1/docsignature/verifySignUdf', {
    method: 'POST', credentials: 'include',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({content: udf})});
  document.getElementById('result').textContent = JSON.stringify(out);
  document.title = 'DONE';
})();
</script></body></html>'''

SIGN = HEAD + b'''(async () => {
  const out = {origin: location.origin, svc: svc};
  const udf = await (await fetch('/udf.b64')).text();
  out.get = await call(svc + '/api/v1/signature/getCertificates', {credentials: 'include'});
  const ready = (data(out.get) || []).filter(r => r.ready);
  out.id = ready.length ? ready[0].certificates[0].certificateId : null;
  out.sign = await post('/api/v1/docsignature/signUdf', {certificateId: out.id, content: udf});
  const signed = data(out.sign);
  out.post = await post('/api/v1/docsignature/verifySignUdf',
                        {content: signed ? signed.signedData : null});
  document.getElementById('result').textContent = JSON.stringify(out);
  document.title = 'DONE';
})();
</script></body></html>'''

class H(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *a):
        pass
    def do_GET(self):
        path = self.path.split('?')[0]
        if path in ('/', '/imza'):
            body, ctype = PAGE if path == '/' else SIGN, 'text/html; charset=utf-8'
        elif path == '/udf.b64':
            body, ctype = open(UDF, 'rb').read(), 'text/plain'
        else:
            body, ctype = b'not found', 'text/plain'
        self.send_response(200 if path in ('/', '/imza', '/udf.b64') else 404)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        self.wfile.write(body)

srv = ThreadingHTTPServer(('127.0.0.1', PORT), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(CERT, KEY)
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
print('portal listening on https://127.0.0.1:%d' % PORT, flush=True)
srv.serve_forever()
