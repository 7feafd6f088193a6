#!/usr/bin/env python3
"""Drive Debian's headless Chromium over --remote-debugging-pipe (no pip packages).
usage: cdp_probe.py URL [--grant PERM[,PERM]] [-- extra chromium flags...]
Prints one JSON line: page result, CDP errors, issues, timings."""
import json, os, subprocess, sys, tempfile, time, shutil

argv = sys.argv[1:]
extra = argv[argv.index('--') + 1:] if '--' in argv else []
argv = argv[:argv.index('--')] if '--' in argv else argv
url = argv[0]
grant = argv[argv.index('--grant') + 1].split(',') if '--grant' in argv else []
# Profiles and the NSS db live in the test's own folder, never beside the script.
HERE = os.environ.get('PROBE_DIR') or os.path.dirname(os.path.abspath(__file__))

t0 = time.monotonic()
prof = tempfile.mkdtemp(prefix='prof.', dir=HERE)
to_chrome_r, to_chrome_w = os.pipe()
from_chrome_r, from_chrome_w = os.pipe()
flags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--user-data-dir=' + prof, '--remote-debugging-pipe',
         '--host-resolver-rules=MAP avukat.uyap.gov.tr 127.0.0.1, MAP evil.example 127.0.0.1, MAP uyap.gov.tr.evil.example 127.0.0.1'] + extra
import fcntl
def child_fds():  # pipe ends become fd 3 (commands in) and fd 4 (answers out)
    a = fcntl.fcntl(to_chrome_r, fcntl.F_DUPFD, 10); b = fcntl.fcntl(from_chrome_w, fcntl.F_DUPFD, 10)
    os.dup2(a, 3); os.dup2(b, 4)
env = dict(os.environ, HOME=os.path.join(HERE, 'home'))  # NSS db with the test CA
proc = subprocess.Popen(['/usr/bin/chromium'] + flags + ['about:blank'], env=env,
                        preexec_fn=child_fds, pass_fds=(3, 4),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(to_chrome_r); os.close(from_chrome_w)
rd = os.fdopen(from_chrome_r, 'rb'); wr = os.fdopen(to_chrome_w, 'wb')
buf, nid, events = b'', 0, []

def recv():
    global buf
    while b'\0' not in buf:
        chunk = os.read(rd.fileno(), 65536)
        if not chunk:
            raise EOFError('chromium closed the pipe')
        buf += chunk
    msg, buf = buf.split(b'\0', 1)
    return json.loads(msg)

def call(method, params=None, session=None):
    global nid
    nid += 1
    m = {'id': nid, 'method': method, 'params': params or {}}
    if session:
        m['sessionId'] = session
    wr.write(json.dumps(m).encode() + b'\0'); wr.flush()
    while True:
        r = recv()
        if r.get('id') == nid:
            return r
        events.append(r)

out = {'url': url, 'grant': grant, 'flags': extra}
try:
    out['version'] = call('Browser.getVersion')['result']['product']
    t_ready = time.monotonic()
    if grant:
        origin = url.split('/', 3)[0] + '//' + url.split('/', 3)[2]
        r = call('Browser.grantPermissions', {'permissions': grant, 'origin': origin})
        out['grant_answer'] = r.get('error', 'ok')
    tid = call('Target.createTarget', {'url': 'about:blank'})['result']['targetId']
    sid = call('Target.attachToTarget', {'targetId': tid, 'flatten': True})['result']['sessionId']
    for d in ('Page.enable', 'Runtime.enable', 'Audits.enable', 'Log.enable'):
        call(d, session=sid)
    call('Page.navigate', {'url': url}, session=sid)
    deadline = time.monotonic() + float(os.environ.get('PROBE_TIMEOUT', '20'))
    while time.monotonic() < deadline:
        r = call('Runtime.evaluate', {'expression': "document.title + '|' + "
                 "(document.getElementById('result')||{}).textContent", 'returnByValue': True}, session=sid)
        v = r.get('result', {}).get('result', {}).get('value', '')
        if v.startswith('DONE|'):
            out['result'] = json.loads(v[5:]); break
        time.sleep(0.05)
    else:
        out['result'] = 'TIMEOUT'
    t_done = time.monotonic()
    out['issues'] = sorted({json.dumps(e['params']['issue'].get('code')) + ' ' +
                            json.dumps(e['params']['issue'].get('details', {}).get('corsIssueDetails', {})
                                       .get('corsErrorStatus', {}))
                            for e in events if e.get('method') == 'Audits.issueAdded'})
    out['console'] = [e['params']['entry']['text'] for e in events if e.get('method') == 'Log.entryAdded']
    out['secs_launch_to_cdp'] = round(t_ready - t0, 3)
    out['secs_launch_to_result'] = round(t_done - t0, 3)
    call('Browser.close')
except EOFError as e:
    out['error'] = str(e)
finally:
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill(); proc.wait()
    out['secs_total_with_exit'] = round(time.monotonic() - t0, 3)
    shutil.rmtree(prof, ignore_errors=True)
print(json.dumps(out))
