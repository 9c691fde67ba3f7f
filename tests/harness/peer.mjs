// A recording stand-in for the launcher runtime service on loopback: answers every request
// from a small route table and remembers what arrived, in order.
import http from "node:http";

// routes: { "GET /api/servers": handler } where handler(request) returns
// { status, body } (body: any JSON value) or a promise of it. Unknown routes answer 200 {}.
export async function startPeer(routes = {}) {
  const requests = [];
  const waiters = [];
  const server = http.createServer(async (req, res) => {
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const record = {
      method: req.method,
      path: req.url,
      body: Buffer.concat(chunks).toString("utf8"),
      contentType: req.headers["content-type"] ?? null,
      answered: false,
    };
    requests.push(record);
    for (const waiter of [...waiters]) waiter();
    const handler = routes[`${req.method} ${req.url}`];
    let answer = { status: 200, body: {} };
    try {
      if (handler) answer = await handler(record);
    } catch {
      answer = { status: 500, body: { error: "peer handler failed" } };
    }
    if (answer.raw !== undefined) {
      res.writeHead(answer.status ?? 200, { "content-type": answer.contentType ?? "text/html" });
      res.end(answer.raw);
    } else {
      res.writeHead(answer.status ?? 200, { "content-type": "application/json" });
      res.end(JSON.stringify(answer.body ?? null));
    }
    record.answered = true;
  });
  // Requests held open by a handler must not keep close() waiting.
  server.keepAliveTimeout = 100;
  await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(null)));
  const origin = `http://127.0.0.1:${(/** @type {import("node:net").AddressInfo} */ (server.address())).port}`;
  return {
    origin,
    baseUrl: `${origin}/api`,
    requests,
    paths: () => requests.map((r) => `${r.method} ${r.path}`),
    // Resolves once `predicate(requests)` holds; rejects after `timeoutMs`.
    waitFor(predicate, timeoutMs = 20000) {
      return new Promise((resolve, reject) => {
        const check = () => {
          if (!predicate(requests)) return false;
          waiters.splice(waiters.indexOf(check), 1);
          clearTimeout(timer);
          resolve(requests);
          return true;
        };
        const timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(check), 1);
          reject(new Error(`peer: condition not met; requests: ${JSON.stringify(requests)}`));
        }, timeoutMs);
        waiters.push(check);
        check();
      });
    },
    close() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// A promise gate a route handler can wait on until the test opens it.
export function gate() {
  let open;
  const opened = new Promise((resolve) => (open = resolve));
  return { opened, open };
}
