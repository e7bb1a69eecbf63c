// The peer of the recognizer's benchmark: the same three graphs run by onnxruntime-node with a plain
// greedy TDT loop (no chunking, no timings), over one recording of 16 kHz float32 mono samples.
//
// Usage: node parakeet-node-peer.js NODE_MODULES FOLDER SAMPLES_F32 FRONT_END_THREADS ENCODER_THREADS
//        JOINT_THREADS RUNS
// FOLDER holds nemo128.onnx, the encoder, the decoder-joint graph and vocab.txt; each graph runs on the
// threads given for it. Prints one line per run: "<nanoseconds> <encoder nanoseconds> <CPU nanoseconds>
// <text>", the CPU time being the whole process's, on every thread.
const fs = require('fs');
const path = require('path');

const [nodeModules, folder, samplesFile, frontEndThreads, encoderThreads, jointThreads, runs] =
    process.argv.slice(2);
const ort = require(path.join(nodeModules, 'onnxruntime-node'));

const encoderFile = fs.existsSync(path.join(folder, 'encoder-model.int8.onnx')) ? 'encoder-model.int8.onnx'
                                                                                 : 'encoder-model.onnx';
const jointFile = fs.existsSync(path.join(folder, 'decoder_joint-model.int8.onnx'))
    ? 'decoder_joint-model.int8.onnx'
    : 'decoder_joint-model.onnx';

function vocabulary() {
    const pieces = [];
    for (const line of fs.readFileSync(path.join(folder, 'vocab.txt'), 'utf8').split('\n')) {
        const space = line.lastIndexOf(' ');
        if (space > 0) {
            pieces[Number(line.slice(space + 1))] = line.slice(0, space);
        }
    }
    return pieces;
}

async function main() {
    const options = (threads) => ({intraOpNumThreads: Number(threads), interOpNumThreads: 1});
    const frontEnd = await ort.InferenceSession.create(path.join(folder, 'nemo128.onnx'), options(frontEndThreads));
    const encoder = await ort.InferenceSession.create(path.join(folder, encoderFile), options(encoderThreads));
    const joint = await ort.InferenceSession.create(path.join(folder, jointFile), options(jointThreads));
    const pieces = vocabulary();
    const blank = pieces.length - 1;
    const bytes = fs.readFileSync(samplesFile);
    const samples = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);

    for (let run = 0; run < Number(runs); ++run) {
        const start = process.hrtime.bigint();
        const cpuStart = process.cpuUsage();
        const mel = await frontEnd.run({
            waveforms: new ort.Tensor('float32', samples, [1, samples.length]),
            waveforms_lens: new ort.Tensor('int64', BigInt64Array.from([BigInt(samples.length)]), [1]),
        });
        const encoderStart = process.hrtime.bigint();
        const encoded = await encoder.run({audio_signal: mel.features, length: mel.features_lens});
        const encoderTime = process.hrtime.bigint() - encoderStart;
        const [, width, frames] = encoded.outputs.dims;
        const valid = Number(encoded.encoded_lengths.data[0]);
        const all = encoded.outputs.data;
        let states1 = new ort.Tensor('float32', new Float32Array(2 * 640), [2, 1, 640]);
        let states2 = new ort.Tensor('float32', new Float32Array(2 * 640), [2, 1, 640]);
        let last = blank;
        const tokens = [];
        const frame = new Float32Array(width);
        let t = 0;
        let emittedHere = 0;
        while (t < valid) {
            for (let c = 0; c < width; ++c) {
                frame[c] = all[c * frames + t];
            }
            const out = await joint.run({
                encoder_outputs: new ort.Tensor('float32', frame, [1, width, 1]),
                targets: new ort.Tensor('int32', Int32Array.from([last]), [1, 1]),
                target_length: new ort.Tensor('int32', Int32Array.from([1]), [1]),
                input_states_1: states1,
                input_states_2: states2,
            });
            const logits = out.outputs.data;
            let token = 0;
            for (let i = 1; i <= blank; ++i) {
                if (logits[i] > logits[token]) {
                    token = i;
                }
            }
            let duration = 0;
            for (let i = 1; i < 5; ++i) {
                if (logits[blank + 1 + i] > logits[blank + 1 + duration]) {
                    duration = i;
                }
            }
            if (token !== blank) {
                tokens.push(token);
                last = token;
                states1 = out.output_states_1;
                states2 = out.output_states_2;
                ++emittedHere;
            }
            if (duration === 0 && token !== blank && emittedHere < 10) {
                continue;
            }
            t += Math.max(duration, 1);
            emittedHere = 0;
        }
        const elapsed = process.hrtime.bigint() - start;
        const cpu = process.cpuUsage(cpuStart);
        const cpuTime = BigInt(cpu.user + cpu.system) * 1000n;
        const text = tokens.map((i) => pieces[i]).join('').replace(/\u2581/g, ' ').trim();
        process.stdout.write(`${elapsed} ${encoderTime} ${cpuTime} ${text}\n`);
    }
}

main().catch((error) => {
    process.stderr.write(String(error) + '\n');
    process.exit(1);
});
