// NeDB's side of engine_bench: loads the same records from NeDB's own file
// format and runs the month query (date range, latest first, limited).
//   node nedb_bench.js FILE FROM TO LIMIT   prints {"loadMs", "findMs", "found"}
'use strict';
const path = require('path');
const Datastore = require(path.join(__dirname, 'node_modules', '@seald-io', 'nedb'));

async function main() {
  const [file, from, to, limit] = process.argv.slice(2);
  const startLoad = process.hrtime.bigint();
  const db = new Datastore({ filename: file });
  await db.loadDatabaseAsync();
  const loadMs = Number(process.hrtime.bigint() - startLoad) / 1e6;

  const times = [];
  let found = 0;
  for (let round = 0; round < 5; round += 1) {
    const start = process.hrtime.bigint();
    const docs = await db.findAsync({ date: { $gte: from, $lt: to } }).sort({ date: -1 }).limit(Number(limit));
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    found = docs.length;
  }
  times.sort((a, b) => a - b);
  process.stdout.write(JSON.stringify({ loadMs, findMs: times[Math.floor(times.length / 2)], found }) + '\n');
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + '\n');
  process.exit(1);
});
