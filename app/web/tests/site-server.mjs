// The built page served by python3's http.server on a free port of the loopback, for the page's
// tests and bench/page.mjs. Its request log is not kept: a pipe nobody reads would fill and
// stall the server.

import { spawn } from 'node:child_process';

// Resolves to { child, port } once the server says which port it took.
export function startSiteServer(site) {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1',
                                    '--directory', site, '0'],
                        { stdio: ['ignore', 'pipe', 'ignore'] });
    child.on('error', reject);
    child.stdout.on('data', (data) => {
      const match = /port (\d+)/.exec(data.toString());
      if (match) resolve({ child, port: Number(match[1]) });
    });
  });
}
