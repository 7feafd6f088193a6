#!/usr/bin/env python3
"""Headless Chromium as the maker's online editor: a page served over HTTPS as
https://mirvane.com.tr/ (and www., and two foreign origins) calls the bridge
with fetch exactly as the editor does: status, card summary, and a signing
request with its CORS preflight. The allowed origins read the answers; the
others read nothing and never reach the signing window.

usage: tarayici_kopru.py KOPRU_SUNUCUSU   (exit 77 when Chromium or certutil is missing)
"""
import fcntl, json, os, shutil, ssl, subprocess, sys, tempfile, threading, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

if not shutil.which('chromium') or not shutil.which('certutil'):
    print('chromium veya certutil yok; atlandı')
    sys.exit(77)

SUNUCU = sys.argv[1]
IS = tempfile.mkdtemp(prefix='tarayici_kopru.')
ADLAR = ['mirvane.com.tr', 'www.mirvane.com.tr', 'evil.example', 'mirvane.com.tr.evil.example']

SAYFA = b'''<!doctype html><html><head><meta charset="utf-8"><title>BEKLE</title></head>
<body><pre id="sonuc">...</pre><script>
const svc = new URLSearchParams(location.search).get('svc');
async function cagir(url, secenek) {
  try {
    const r = await fetch(url, secenek);
    return {ok: true, durum: r.status, govde: await r.text()};
  } catch (e) { return {ok: false, hata: String(e)}; }
}
(async () => {
  const out = {koken: location.origin};
  out.durum = await cagir(svc + '/v1/durum');
  out.kart = await cagir(svc + '/v1/kart');
  out.imza = await cagir(svc + '/v1/imzala', {method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({udf: btoa('PK\\x03\\x04deneme'), ad: '../dilekce:1.udf'})});
  document.getElementById('sonuc').textContent = JSON.stringify(out);
  document.title = 'BITTI';
})();
</script></body></html>'''


class Portal(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *a):
        pass

    def do_GET(self):
        govde = SAYFA if self.path.split('?')[0] == '/' else b'yok'
        self.send_response(200 if govde is SAYFA else 404)
        self.send_header('Content-Type', 'text/html; charset=utf-8')
        self.send_header('Content-Length', str(len(govde)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        self.wfile.write(govde)


def calistir(*komut):
    subprocess.run(komut, check=True, cwd=IS, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def sertifikalar():
    # A throw-away CA trusted through an NSS db in a private HOME.
    os.makedirs(os.path.join(IS, 'ev/.pki/nssdb'))
    calistir('openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2',
             '-subj', '/CN=Sinama CA', '-addext', 'basicConstraints=critical,CA:TRUE',
             '-addext', 'keyUsage=critical,keyCertSign,cRLSign', '-keyout', 'ca.key', '-out', 'ca.pem')
    calistir('openssl', 'req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=mirvane.com.tr',
             '-keyout', 'yaprak.key', '-out', 'yaprak.csr')
    with open(os.path.join(IS, 'yaprak.ext'), 'w') as f:
        f.write('subjectAltName=' + ','.join('DNS:' + a for a in ADLAR) + '\n'
                'basicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n')
    calistir('openssl', 'x509', '-req', '-in', 'yaprak.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key',
             '-CAcreateserial', '-days', '2', '-extfile', 'yaprak.ext', '-out', 'yaprak.pem')
    calistir('certutil', '-N', '-d', 'sql:ev/.pki/nssdb', '--empty-password')
    calistir('certutil', '-A', '-d', 'sql:ev/.pki/nssdb', '-n', 'sinama-ca', '-t', 'C,,', '-i', 'ca.pem')


def tarayici(url, portal_portu):
    """Drives Chromium over --remote-debugging-pipe; the page's result or None."""
    profil = tempfile.mkdtemp(prefix='profil.', dir=IS)
    kural = ', '.join('MAP %s:443 127.0.0.1:%d' % (a, portal_portu) for a in ADLAR)
    bayraklar = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--user-data-dir=' + profil, '--remote-debugging-pipe',
                 '--host-resolver-rules=' + kural]
    giris_r, giris_w = os.pipe()
    cikis_r, cikis_w = os.pipe()

    def cocuk():
        a = fcntl.fcntl(giris_r, fcntl.F_DUPFD, 10)
        b = fcntl.fcntl(cikis_w, fcntl.F_DUPFD, 10)
        os.dup2(a, 3)
        os.dup2(b, 4)

    ortam = dict(os.environ, HOME=os.path.join(IS, 'ev'))
    surec = subprocess.Popen(['chromium'] + bayraklar + ['about:blank'], env=ortam,
                             preexec_fn=cocuk, pass_fds=(3, 4),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(giris_r)
    os.close(cikis_w)
    yaz = os.fdopen(giris_w, 'wb')
    tampon = [b'']
    no = [0]

    def al():
        while b'\0' not in tampon[0]:
            parca = os.read(cikis_r, 65536)
            if not parca:
                raise EOFError('chromium kapandı')
            tampon[0] += parca
        ileti, tampon[0] = tampon[0].split(b'\0', 1)
        return json.loads(ileti)

    def cagri(yontem, parametre=None, oturum=None):
        no[0] += 1
        m = {'id': no[0], 'method': yontem, 'params': parametre or {}}
        if oturum:
            m['sessionId'] = oturum
        yaz.write(json.dumps(m).encode() + b'\0')
        yaz.flush()
        while True:
            r = al()
            if r.get('id') == no[0]:
                return r

    sonuc = None
    try:
        hedef = cagri('Target.createTarget', {'url': 'about:blank'})['result']['targetId']
        oturum = cagri('Target.attachToTarget', {'targetId': hedef, 'flatten': True})['result']['sessionId']
        cagri('Page.enable', oturum=oturum)
        cagri('Page.navigate', {'url': url}, oturum)
        bitis = time.monotonic() + 30
        while time.monotonic() < bitis:
            r = cagri('Runtime.evaluate', {'expression': "document.title + '|' + "
                      "(document.getElementById('sonuc')||{}).textContent", 'returnByValue': True}, oturum)
            v = r.get('result', {}).get('result', {}).get('value', '')
            if v.startswith('BITTI|'):
                sonuc = json.loads(v[6:])
                break
            time.sleep(0.05)
        cagri('Browser.close')
    finally:
        try:
            surec.wait(timeout=10)
        except subprocess.TimeoutExpired:
            surec.kill()
            surec.wait()
        shutil.rmtree(profil, ignore_errors=True)
    return sonuc


def main():
    sertifikalar()
    portal = ThreadingHTTPServer(('127.0.0.1', 0), Portal)
    baglam = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    baglam.load_cert_chain(os.path.join(IS, 'yaprak.pem'), os.path.join(IS, 'yaprak.key'))
    portal.socket = baglam.wrap_socket(portal.socket, server_side=True)
    threading.Thread(target=portal.serve_forever, daemon=True).start()

    kopru = subprocess.Popen([SUNUCU], stdout=subprocess.PIPE, text=True)
    imzalar = []
    try:
        port = int(kopru.stdout.readline())
        threading.Thread(target=lambda: imzalar.extend(kopru.stdout), daemon=True).start()
        svc = 'http://127.0.0.1:%d' % port
        for ad in ADLAR:
            izinli = not ad.endswith('evil.example')
            s = tarayici('https://%s/?svc=%s' % (ad, svc), portal.server_address[1])
            assert isinstance(s, dict), (ad, s)
            assert s['koken'] == 'https://' + ad, s
            if not izinli:
                assert not s['durum']['ok'] and not s['kart']['ok'] and not s['imza']['ok'], s
                print('GEÇTİ %-30s hiçbir yanıt okunamadı' % ad)
                continue
            durum = json.loads(s['durum']['govde'])
            assert s['durum']['durum'] == 200 and durum == {
                'uygulama': 'Mirvane', 'surum': '1', 'mesgul': False}, s['durum']
            kart = json.loads(s['kart']['govde'])
            assert kart['uygulama'] == 'Mirvane' and isinstance(kart['okuyucular'], list), kart
            imza = json.loads(s['imza']['govde'])
            assert s['imza']['durum'] == 200 and imza['durum'] == 'tamam', s['imza']
            assert imza['ad'] == 'imzali-.._dilekce_1.udf', imza
            import base64
            assert base64.b64decode(imza['udf']) == b'PK\x03\x04denemeimzali', imza
            assert imza['imzalayan'] == 'Sınama Kişisi', imza
            print('GEÇTİ %-30s durum, kart özeti, imza (ön uçuşuyla)' % ad)
        time.sleep(0.2)
        assert [l.split()[:2] for l in imzalar] == [['IMZA', '.._dilekce_1.udf']] * 2, imzalar
    finally:
        kopru.terminate()
        kopru.wait(timeout=10)
        portal.shutdown()
        shutil.rmtree(IS, ignore_errors=True)
    print('tarayıcı sınaması geçti')


main()
