// The peer of the ONNX back end's benchmarks: the same graph run by onnxruntime-node on the same inputs,
// timed over many predictions after a warm-up. Silero and the MLP run on one thread; Kokoro's single graph
// takes its inputs, thread count and whether idle threads spin (the runtime's default) from a JSON file
// ({"ids", "style", "speed", "threads", "spinning"}).
//
// Usage: node onnx-node-peer.js NODE_MODULES GRAPH silero|mlp|kokoro PREDICTIONS [INPUTS]
// Prints the mean time of one prediction in nanoseconds (for Kokoro, then the samples it gave).
const fs = require('fs');
const path = require('path');

const [nodeModules, graph, kind, predictions, inputsFile] = process.argv.slice(2);
const ort = require(path.join(nodeModules, 'onnxruntime-node'));
const kokoro = kind === 'kokoro' ? JSON.parse(fs.readFileSync(inputsFile, 'utf8')) : null;

function feeds(state) {
    if (kokoro) {
        return {
            input_ids: new ort.Tensor('int64', BigInt64Array.from(kokoro.ids.map(BigInt)), [1, kokoro.ids.length]),
            style: new ort.Tensor('float32', Float32Array.from(kokoro.style), [1, kokoro.style.length]),
            speed: new ort.Tensor('float32', Float32Array.from([kokoro.speed]), [1]),
        };
    }
    if (kind === 'silero') {
        const input = new Float32Array(576).map((_, i) => Math.sin(i * 0.05) * 0.1);
        return {
            input: new ort.Tensor('float32', input, [1, 576]),
            state: state || new ort.Tensor('float32', new Float32Array(256), [2, 1, 128]),
            sr: new ort.Tensor('int64', BigInt64Array.from([16000n]), []),
        };
    }
    const x = new Float32Array(16 * 256).map((_, i) => Math.cos(i * 0.01));
    return {x: new ort.Tensor('float32', x, [16, 256])};
}

async function main() {
    const threads = kokoro ? kokoro.threads : 1;
    const options = {intraOpNumThreads: threads, interOpNumThreads: 1};
    if (kokoro && !kokoro.spinning) {
        options.extra = {session: {intra_op: {allow_spinning: '0'}, inter_op: {allow_spinning: '0'}}};
    }
    const session = await ort.InferenceSession.create(graph, options);
    let state;
    let samples = 0;
    const runOnce = async () => {
        const result = await session.run(feeds(state));
        if (kind === 'silero') {
            state = result.stateN;
        }
        if (kokoro) {
            samples = result.waveform.data.length;
        }
    };
    // A Kokoro prediction takes about a second: one warms the session up.
    for (let i = 0; i < (kokoro ? 1 : 50); ++i) {
        await runOnce();
    }
    const count = Number(predictions);
    const start = process.hrtime.bigint();
    for (let i = 0; i < count; ++i) {
        await runOnce();
    }
    const elapsed = process.hrtime.bigint() - start;
    process.stdout.write(String(Number(elapsed) / count) + (kokoro ? ' ' + samples : '') + '\n');
}

main().catch((error) => {
    process.stderr.write(String(error) + '\n');
    process.exit(1);
});
