// The timed page loop, shared by both sides. The program puts three constants
// before it: `send` (one call that answers a promise), `calls` and `warmup`.
// Calls run one after another; each answer must equal the first one.
// The page clock steps in whole milliseconds here, far coarser than one call,
// so per-call times are taken over blocks of calls.
const block = 100;
const expected = await send();
for (let i = 1; i < warmup; ++i) {
  if ((await send()) !== expected) throw new Error('warm-up answer changed');
}
const blockTimes = [];
const start = performance.now();
let blockStart = start;
for (let i = 1; i <= calls; ++i) {
  const answer = await send();
  if (answer !== expected) throw new Error('answer ' + i + ' differs from the first');
  if (i % block === 0) {
    const now = performance.now();
    blockTimes.push((now - blockStart) / block);
    blockStart = now;
  }
}
const totalMs = performance.now() - start;
blockTimes.sort((a, b) => a - b);
// The clock's step: the smallest non-zero gap between two readings.
let step = Infinity;
for (let before = performance.now(), n = 0; n < 1e6; ++n) {
  const now = performance.now();
  if (now > before) {
    step = now - before;
    break;
  }
}
return {
  calls: calls,
  totalMs: totalMs,
  medianUs: blockTimes.length ? 1000 * blockTimes[Math.floor(blockTimes.length / 2)] : 1000 * totalMs / calls,
  blockCalls: block,
  clockStepUs: 1000 * step,
  answer: String(expected),
};
