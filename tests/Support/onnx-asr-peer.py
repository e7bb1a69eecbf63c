"""The peer of the real-speech tests and benchmarks: onnx-asr recognizing with the same graphs as ours, one
request at a time, so that a test sets its text beside ours and a benchmark alternates the two in one run.

Usage: python onnx-asr-peer.py FOLDER THREADS MODEL

FOLDER holds the export as onnx-asr reads it (config.json, the int8 graphs, vocab.txt) and MODEL names its
kind as onnx-asr does ("nemo-parakeet-tdt-0.6b-v3" for the recognizer, "nemo-conformer-ctc" for the keyword
model); every graph runs on THREADS intra-op threads and one inter-op thread. Prints "ready" once loaded;
then reads one path of raw float32 16 kHz mono samples per line and answers "<nanoseconds> <text>" for its
recognition (front end, graphs and decoding), timed from the samples in memory to the text; the line "peak"
is answered with the process's peak resident memory in bytes.
"""
import resource
import sys
import time

import numpy as np
import onnx_asr
import onnxruntime as rt


def main():
    folder, threads, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    options = rt.SessionOptions()
    options.intra_op_num_threads = threads
    options.inter_op_num_threads = 1
    options.execution_mode = rt.ExecutionMode.ORT_SEQUENTIAL
    model = onnx_asr.load_model(kind, folder, quantization="int8", sess_options=options,
                                providers=["CPUExecutionProvider"])
    print("ready", flush=True)
    for line in sys.stdin:
        if line.strip() == "peak":
            # The process's peak resident memory, in bytes (Linux counts it in KiB).
            print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024, flush=True)
            continue
        samples = np.fromfile(line.strip(), dtype=np.float32)
        start = time.perf_counter_ns()
        text = model.recognize(samples, sample_rate=16000)
        elapsed = time.perf_counter_ns() - start
        print(f"{elapsed} {' '.join(text.split())}", flush=True)


if __name__ == "__main__":
    main()
