// NeDB's side of engine_bench: loads the same records from NeDB's own file
// format and runs the month query (date range, latest first, limited).
//   node nedb_bench.js FILE FROM TO LIMIT SAMPLES
// prints {"loadMs", "findMs": [one per sample], "keys": [the record keys found, in order]}
'use strict';
const path = require('path');
const Datastore = require(path.join(__dirname, 'node_modules', '@seald-io', 'nedb'));

async function main() {
  const [file, from, to, limit, samples] = process.argv.slice(2);
  const startLoad = process.hrtime.bigint();
  const db = new Datastore({ filename: file });
  await db.loadDatabaseAsync();
  const loadMs = Number(process.hrtime.bigint() - startLoad) / 1e6;

  const times = [];
  let keys = [];
  for (let round = 0; round < Number(samples); round += 1) {
    const start = process.hrtime.bigint();
    const docs = await db.findAsync({ date: { $gte: from, $lt: to } }).sort({ date: -1, key: 1 }).limit(Number(limit));
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    keys = docs.map((doc) => doc.key);
  }
  process.stdout.write(JSON.stringify({ loadMs, findMs: times, keys }) + '\n');
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + '\n');
  process.exit(1);
});
