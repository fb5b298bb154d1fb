// The tables of relay_side_by_side.sh from its run.jsonl (one line per run, labelled
// "load|server|repetition|load average"): per load and server medians [range], then each
// repetition's quorvana run over the reference relay's run of the same load.
import { readFileSync } from 'node:fs';

const rows = readFileSync(process.argv[2], 'utf8').split('\n').filter(Boolean).map((line) => {
  const r = JSON.parse(line);
  const [load, server, rep, loadAvg] = r.label.split('|');
  return { ...r, load, server, rep: Number(rep), loadAvg };
});
const median = (xs) => {
  const s = xs.filter(Number.isFinite).sort((a, b) => a - b);
  if (!s.length) return NaN;
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const fmt = (x, d) => (Number.isFinite(x) ? x.toLocaleString('en-US', { maximumFractionDigits: d, minimumFractionDigits: d }) : '-');
const stat = (xs, d = 0) => {
  const s = xs.filter(Number.isFinite);
  if (!s.length) return '-';
  return `${fmt(median(s), d)} [${fmt(Math.min(...s), d)}–${fmt(Math.max(...s), d)}]`;
};
const loads = [...new Set(rows.map((r) => r.load))];
const servers = [...new Set(rows.map((r) => r.server))];
const usPerDelivery = (r) => (r.serverCpuSecWindow * 1e6) / (r.deliveredPerSec * r.durationS);

console.log('| load | server | runs | delivered/s | CPU us/delivered | p50 ms | p99 ms | p99/p50 | busiest generator worker % | lost/order/disc/joinErr | load average |');
console.log('|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|');
for (const load of loads) {
  for (const server of servers) {
    const rs = rows.filter((r) => r.load === load && r.server === server);
    if (!rs.length) continue;
    const sum = (k) => rs.reduce((a, r) => a + (r[k] || 0), 0);
    console.log(`| ${load} | ${server} | ${rs.length} | ${stat(rs.map((r) => r.deliveredPerSec))} | ${stat(rs.map(usPerDelivery), 2)} | ` +
      `${stat(rs.map((r) => r.p50ms), 2)} | ${stat(rs.map((r) => r.p99ms), 2)} | ${stat(rs.map((r) => r.p99ms / r.p50ms), 2)} | ` +
      `${stat(rs.map((r) => r.loadgenCpuPctWindowMaxWorker))} | ${sum('lost')}/${sum('orderErrors')}/${sum('disconnects')}/${sum('joinErrors')} | ` +
      `${rs.map((r) => r.loadAvg).join(', ')} |`);
  }
}
console.log('');
console.log('| load | server | pairs over ref (delivered/s) | median pair | median of medians |');
console.log('|---|---|---|---:|---:|');
for (const load of loads) {
  const ref = rows.filter((r) => r.load === load && r.server === 'ref');
  if (!ref.length) continue;
  for (const server of servers.filter((s) => s !== 'ref')) {
    const rs = rows.filter((r) => r.load === load && r.server === server);
    const pairs = rs.map((r) => {
      const mate = ref.find((x) => x.rep === r.rep);
      return mate ? r.deliveredPerSec / mate.deliveredPerSec : NaN;
    }).filter(Number.isFinite);
    if (!pairs.length) continue;
    const ofMedians = median(rs.map((r) => r.deliveredPerSec)) / median(ref.map((r) => r.deliveredPerSec));
    console.log(`| ${load} | ${server} | ${pairs.map((p) => fmt(p, 2)).join(', ')} | ${fmt(median(pairs), 2)} | ${fmt(ofMedians, 2)} |`);
  }
}
