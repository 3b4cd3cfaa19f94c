// NeDB's side of the engine benchmark: load the same sale records, then the
// same filtered, sorted, limited query. Prints its figures as JSON.
const Datastore = require('@seald-io/nedb');

const file = process.argv[2];
const ms = (start) => Number(process.hrtime.bigint() - start) / 1e6;

(async () => {
  const db = new Datastore({ filename: file });
  let start = process.hrtime.bigint();
  await db.loadDatabaseAsync();
  const loadMs = ms(start);
  const times = [];
  let found = 0;
  for (let i = 0; i < 5; i++) {
    start = process.hrtime.bigint();
    const docs = await db.findAsync({ date: { $gte: '2026-06-01', $lt: '2026-07-01' } }).sort({ date: -1, _id: 1 }).limit(50);
    times.push(ms(start));
    found = docs.length;
  }
  times.sort((a, b) => a - b);
  console.log(JSON.stringify({ loadMs, findMs: times[2], found }));
})();
