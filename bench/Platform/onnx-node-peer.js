// The peer of the ONNX back end's benchmark: the same graph run by onnxruntime-node, one thread, on the
// same inputs, timed over many predictions after a warm-up.
//
// Usage: node onnx-node-peer.js NODE_MODULES GRAPH silero|mlp PREDICTIONS
// Prints the mean time of one prediction in nanoseconds.
const path = require('path');

const [nodeModules, graph, kind, predictions] = process.argv.slice(2);
const ort = require(path.join(nodeModules, 'onnxruntime-node'));

function feeds(state) {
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
    const session = await ort.InferenceSession.create(graph, {intraOpNumThreads: 1, interOpNumThreads: 1});
    let state;
    const runOnce = async () => {
        const result = await session.run(feeds(state));
        if (kind === 'silero') {
            state = result.stateN;
        }
    };
    for (let i = 0; i < 50; ++i) {
        await runOnce();
    }
    const count = Number(predictions);
    const start = process.hrtime.bigint();
    for (let i = 0; i < count; ++i) {
        await runOnce();
    }
    const elapsed = process.hrtime.bigint() - start;
    process.stdout.write(String(Number(elapsed) / count) + '\n');
}

main().catch((error) => {
    process.stderr.write(String(error) + '\n');
    process.exit(1);
});
