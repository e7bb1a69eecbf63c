/*
 * Runs a model bundle on one ONNX graph. Construction checks the files, opens a session and plans
 * the exchange: feeds_ says what fills each graph input, and yields_ says where each graph output
 * goes. Prediction walks both lists, lending arrays to the runtime in place when type and layout
 * match and converting them otherwise. Outputs become new arrays, while states are written back
 * into the caller's buffers. Mismatches between bundle and graph surface at construction, so
 * prediction checks what depends on the actual arrays and results.
 */
#include "Platform/ML/Onnx/OnnxBackend.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "Platform/Foundation/FolderContainment.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/MultiArrayLayout.h"
#include "Platform/ML/Onnx/OnnxBackendFactory.h"
#include "Platform/ML/Onnx/OnnxCopyCounts.h"
#include "Platform/ML/Onnx/OnnxTensorCopy.h"
#include "Platform/ML/OnnxElementTypes.h"

namespace platform::onnx {

namespace fs = std::filesystem;

namespace {

// "[1, ?, 128]": an axis that is not fixed reads "?" (0 in a bundle's shape, -1 in a graph's).
std::string shapeText(const std::vector<std::int64_t>& dims) {
    std::string text = "[";
    for (std::size_t i = 0; i < dims.size(); ++i) {
        text += (i == 0 ? "" : ", ") + (dims[i] < 0 ? std::string("?") : std::to_string(dims[i]));
    }
    return text + "]";
}

// Translates the bundle's mark for an open axis, 0, into the graph's, -1, so that shapeText prints
// both alike: [0, 128] becomes [-1, 128] and reads "[?, 128]".
std::vector<std::int64_t> bundleDims(const std::vector<std::size_t>& shape) {
    std::vector<std::int64_t> dims;
    for (std::size_t size : shape) {
        dims.push_back(size == 0 ? -1 : static_cast<std::int64_t>(size));
    }
    return dims;
}

// Whether a bundle's declared shape (empty: nothing fixed) can be the graph's.
bool shapesMeet(const std::vector<std::size_t>& declared, const std::vector<std::int64_t>& graph) {
    if (declared.empty()) {
        return true;
    }
    if (declared.size() != graph.size()) {
        return false;
    }
    for (std::size_t i = 0; i < declared.size(); ++i) {
        // An axis open on either side matches anything. Declared [0, 128] meets graph [-1, 128],
        // but [1, 128] does not meet [-1, 64].
        if (declared[i] != 0 && graph[i] >= 0 && static_cast<std::int64_t>(declared[i]) != graph[i]) {
            return false;
        }
    }
    return true;
}

// Whether an array of this shape fits the graph's port.
bool fitsGraph(const std::vector<std::size_t>& shape, const std::vector<std::int64_t>& graph) {
    if (shape.size() != graph.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // Unlike a declared shape, this one is concrete, so a 0 is a real size: [0, 128] fits
        // graph [-1, 128] but not [1, 128].
        if (graph[i] >= 0 && static_cast<std::int64_t>(shape[i]) != graph[i]) {
            return false;
        }
    }
    return true;
}

// Throws graphRejected at the first test that fails. Only presence, location and size are looked
// at here; the contents are left to the session.
void checkFile(const fs::path& bundle, const OnnxGraphFile& file) {
    const fs::path path = fs::absolute(bundle) / file.path;
    std::error_code error;
    // Joining an absolute `file.path` to the bundle yields that path itself, so containment is
    // tested on the joined result, before the file is looked up.
    if (!isInsideFolder(path, fs::absolute(bundle))) {
        throw ModelError::graphRejected(bundle, file.path, "it lies outside the bundle");
    }
    if (!fs::is_regular_file(path, error)) {
        throw ModelError::graphRejected(bundle, file.path, "the file is missing");
    }
    // On failure file_size returns the largest uintmax_t, not 0, so `error` has to be tested along
    // with the size.
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size == 0) {
        throw ModelError::graphRejected(bundle, file.path, "the file is empty");
    }
    if (file.byteCount && size != *file.byteCount) {
        throw ModelError::graphRejected(
            bundle, file.path,
            fmt::format("the file has {} bytes where the bundle expects {}", size, *file.byteCount));
    }
}

// Shared by all back ends in the process and raised from predict, hence atomic.
std::atomic<std::uint64_t> layoutCopies{0};
std::atomic<std::uint64_t> castCopies{0};

// Whether an array's elements lie as the runtime reads a tensor of its shape: the dense strides in every
// dimension of more than one element (a dimension of one is never stepped over, whatever its stride).
bool denseInMemory(const MultiArray& array) {
    const std::vector<std::size_t> dense = MultiArrayLayout::denseStrides(array.shape());
    for (std::size_t i = 0; i < dense.size(); ++i) {
        // Shape [2, 1, 3] has dense strides [3, 3, 1]; an array with strides [3, 99, 1] still
        // passes, because index 1 of the middle dimension does not exist.
        if (array.shape()[i] > 1 && array.strides()[i] != dense[i]) {
            return false;
        }
    }
    return true;
}

// The caller's configuration wins over the mapping's thread count, and 1 is used when neither is
// set. `context.onnx` must be present, which the constructor checks before calling.
int resolvedThreads(const ModelBackendContext& context) {
    // hardware_concurrency may return 0 when the count is unknown; the max keeps the upper bound
    // of the clamp from dropping below its lower bound for that reason.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int asked = context.configuration.threadCount.value_or(context.onnx->threads.value_or(1));
    return std::clamp(asked, 1, std::min(cores, OnnxGraphMapping::maxThreads));
}

// Precondition: the feature describes a multi-array. The reference belongs to the feature's
// constraint and must not outlive it.
const MultiArrayConstraint& constraintOf(const FeatureDescription& feature) {
    return *feature.multiArrayConstraint;
}

} // namespace

// The two counters are loaded one after the other, so a prediction running meanwhile may show up
// in one and not the other.
CopyCounts copyCounts() {
    return {layoutCopies.load(), castCopies.load()};
}

std::unique_ptr<ModelBackend> makeOnnxBackend(const ModelBackendContext& context) {
    return std::make_unique<OnnxBackend>(context);
}

OnnxBackend::OnnxBackend(const ModelBackendContext& context, OnnxRuntime& runtime)
    : bundle_(context.bundle), description_(context.description) {
    if (!context.onnx) {
        throw ModelError::invalidDescription(bundle_, "onnx: the graph and its mapping are missing");
    }
    if (context.functionName) {
        throw ModelError::invalidDescription(bundle_,
                                             "onnx: a bundle with functions cannot run on one graph");
    }
    const OnnxGraphMapping& mapping = *context.onnx;
    // The bundle's files are checked before the runtime's availability, so a broken bundle is
    // reported as such even on a machine where the runtime cannot load.
    checkFile(bundle_, mapping.graph);
    for (const auto& file : mapping.dataFiles) {
        checkFile(bundle_, file);
    }
    if (!runtime.available()) {
        throw ModelError::runtimeUnavailable(bundle_, runtime.failure());
    }
    threads_ = resolvedThreads(context);
    // Only opening the session is guarded: a RuntimeFailure here means the graph itself was
    // refused, so it is reported against the graph's path.
    try {
        session_ =
            std::make_unique<OnnxSession>(runtime, fs::absolute(bundle_) / mapping.graph.path, threads_);
    } catch (const RuntimeFailure& failure) {
        throw ModelError::graphRejected(bundle_, mapping.graph.path, failure.description());
    }
    // Needs session_, since planning compares the bundle with the ports the opened graph reports.
    plan(mapping);
}

// The first three loops reject mapping entries for names the bundle does not describe. The
// planners below walk the bundle's descriptions instead, so such an entry would otherwise go
// unnoticed.
void OnnxBackend::plan(const OnnxGraphMapping& mapping) {
    for (const auto& [name, port] : mapping.inputs) {
        if (!description_.inputDescriptionsByName.contains(name)) {
            throw ModelError::invalidDescription(
                bundle_, fmt::format("onnx.inputs: the bundle has no input \"{}\"", name));
        }
    }
    for (const auto& [name, port] : mapping.outputs) {
        if (!description_.outputDescriptionsByName.contains(name)) {
            throw ModelError::invalidDescription(
                bundle_, fmt::format("onnx.outputs: the bundle has no output \"{}\"", name));
        }
    }
    for (const auto& [name, state] : mapping.states) {
        if (!description_.stateDescriptionsByName.contains(name)) {
            throw ModelError::invalidDescription(
                bundle_, fmt::format("onnx.states: the bundle has no state \"{}\"", name));
        }
    }
    planInputs(mapping);
    planStates(mapping);
    planConstants(mapping);
    // Has to follow the three planners that claim inputs. A graph input left unclaimed would have
    // no feed, and the run would start without it.
    for (const GraphPort& port : session_->inputs()) {
        if (!claimedInputs_.contains(port.name)) {
            throw ModelError::graphMismatch(
                bundle_, port.name, "is an input of the graph that no input, state or constant feeds");
        }
    }
    // Feeds in the graph's own order.
    std::vector<Feed> ordered;
    // Claims are unique and each feed names an existing graph input, so this reordering keeps
    // every feed exactly once.
    for (const GraphPort& port : session_->inputs()) {
        for (auto& feed : feeds_) {
            if (feed.graphName == port.name) {
                ordered.push_back(std::move(feed));
            }
        }
    }
    feeds_ = std::move(ordered);
    // Comes after planStates because it sorts and numbers the state entries already in yields_
    // together with the outputs it adds.
    planOutputs(mapping);
}

// Finds a graph input by name or throws; `port` is the bundle-side name and serves only the
// messages. The reference points into the session's own list.
const GraphPort& OnnxBackend::graphInput(const std::string& name, const std::string& port) const {
    for (const GraphPort& candidate : session_->inputs()) {
        if (candidate.name == name) {
            // A size of 0 marks an element type that cannot be exchanged, so later code can
            // multiply by elementSize without meeting 0.
            if (elementSize(candidate.type) == 0) {
                throw ModelError::graphMismatch(
                    bundle_, port,
                    fmt::format("runs on the graph's input \"{}\" of element type {}, "
                                "which this back end does not exchange",
                                name, elementTypeName(candidate.type)));
            }
            return candidate;
        }
    }
    throw ModelError::graphMismatch(bundle_, port,
                                    fmt::format("runs on \"{}\", which the graph has no input of", name));
}

const GraphPort& OnnxBackend::graphOutput(const std::string& name, const std::string& port) const {
    for (const GraphPort& candidate : session_->outputs()) {
        if (candidate.name == name) {
            if (elementSize(candidate.type) == 0) {
                throw ModelError::graphMismatch(
                    bundle_, port,
                    fmt::format("comes from the graph's output \"{}\" of element type {}, "
                                "which this back end does not exchange",
                                name, elementTypeName(candidate.type)));
            }
            return candidate;
        }
    }
    throw ModelError::graphMismatch(bundle_, port,
                                    fmt::format("comes from \"{}\", which the graph has no output of", name));
}

// Records who feeds a graph input. emplace leaves an existing entry untouched, so on a clash
// `claimed->second` still names the first claimant for the message.
void OnnxBackend::claimGraphInput(const std::string& name, const std::string& port) {
    auto [claimed, fresh] = claimedInputs_.emplace(name, port);
    if (!fresh) {
        throw ModelError::graphMismatch(
            bundle_, port,
            fmt::format("runs on the graph's input \"{}\", which \"{}\" feeds already", name,
                        claimed->second));
    }
}

namespace {

// Checks that a bundle port of `arrayType` and `declared` shape meets the graph's port.
void checkPort(const fs::path& bundle, const std::string& port, MultiArrayDataType arrayType,
               const std::vector<std::size_t>& declared, const std::optional<ElementType>& mapped,
               const GraphPort& graph) {
    // Skipped when the mapping states no type; the graph's own type is then taken as it is.
    if (mapped && *mapped != graph.type) {
        throw ModelError::graphMismatch(bundle, port,
                                        fmt::format("is mapped as {} but the graph's \"{}\" holds {}",
                                                    elementTypeName(*mapped), graph.name,
                                                    elementTypeName(graph.type)));
    }
    // The types need not be equal, only convertible: predict casts arrays whose type differs from
    // the graph's.
    if (!exchangeable(arrayType, graph.type)) {
        throw ModelError::graphMismatch(bundle, port,
                                        fmt::format("holds {} in the bundle and {} in the graph (\"{}\")",
                                                    arrayType.name(), elementTypeName(graph.type),
                                                    graph.name));
    }
    if (!shapesMeet(declared, graph.dims)) {
        throw ModelError::graphMismatch(bundle, port,
                                        fmt::format("has shape {} in the bundle and {} in the graph (\"{}\")",
                                                    shapeText(bundleDims(declared)), shapeText(graph.dims),
                                                    graph.name));
    }
}

} // namespace

void OnnxBackend::planInputs(const OnnxGraphMapping& mapping) {
    for (const auto& [name, feature] : description_.inputDescriptionsByName) {
        const std::string graphName = mapping.graphInputName(name);
        const GraphPort& port = graphInput(graphName, name);
        // An input may lack a mapping entry. It then still gets its graph name from graphInputName
        // and simply has no mapped type to compare.
        auto mapped = mapping.inputs.find(name);
        checkPort(bundle_, name, constraintOf(feature).dataType, constraintOf(feature).shape,
                  mapped != mapping.inputs.end() ? mapped->second.graphType : std::nullopt, port);
        claimGraphInput(graphName, name);
        feeds_.push_back({graphName, port.type, port.dims, Source::input, name});
    }
}

// Each state becomes one feed and one yield under the same key, so predict reads the buffer before
// the run and overwrites it afterwards. Unlike inputs, a state without a mapping entry is an
// error, since it has two graph names to supply.
void OnnxBackend::planStates(const OnnxGraphMapping& mapping) {
    for (const auto& [name, feature] : description_.stateDescriptionsByName) {
        auto mapped = mapping.states.find(name);
        if (mapped == mapping.states.end()) {
            throw ModelError::invalidDescription(
                bundle_, fmt::format("onnx.states: the state \"{}\" names no graph input and output", name));
        }
        const OnnxStateMapping& state = mapped->second;
        const StateConstraint& constraint = *feature.stateConstraint;
        const GraphPort& input = graphInput(state.graphInput, name);
        const GraphPort& output = graphOutput(state.graphOutput, name);
        // Both ends are held to the same constraint and mapped type, because one buffer serves as
        // the input of this run and the output it receives.
        checkPort(bundle_, name, constraint.dataType, constraint.bufferShape, state.graphType, input);
        checkPort(bundle_, name, constraint.dataType, constraint.bufferShape, state.graphType, output);
        claimGraphInput(state.graphInput, name);
        feeds_.push_back({state.graphInput, input.type, input.dims, Source::state, name});
        yields_.push_back({state.graphOutput, output.type, name, true});
    }
}

// Converts each constant to the graph's element type once, at load; predict then wraps the stored
// bytes on every call without converting again.
void OnnxBackend::planConstants(const OnnxGraphMapping& mapping) {
    for (const auto& [graphName, constant] : mapping.constants) {
        const std::string port = "onnx.constants." + graphName;
        const GraphPort& input = graphInput(graphName, port);
        if (input.type != constant.type) {
            throw ModelError::graphMismatch(bundle_, port,
                                            fmt::format("holds {} but the graph's input holds {}",
                                                        elementTypeName(constant.type),
                                                        elementTypeName(input.type)));
        }
        if (!fitsGraph(constant.shape, input.dims)) {
            throw ModelError::graphMismatch(bundle_, port,
                                            fmt::format("has shape {} and the graph's input {}",
                                                        shapeText(bundleDims(constant.shape)),
                                                        shapeText(input.dims)));
        }
        claimGraphInput(graphName, port);
        // Sized from the number of values: three int64 values take 24 bytes.
        std::vector<std::byte> bytes(constant.values.size() * elementSize(constant.type));
        auto values = MultiArray::make({constant.values.size()}, MultiArrayDataType::float64);
        for (std::size_t i = 0; i < constant.values.size(); ++i) {
            values->data<double>()[i] = constant.values[i];
        }
        // Integer constants are cast directly, dropping any fraction toward zero, so 2.7 is stored
        // as 2 and -2.7 as -2. The remaining types go through copyToTensor from the float64 array.
        if (constant.type == ElementType::int32 || constant.type == ElementType::int64) {
            for (std::size_t i = 0; i < constant.values.size(); ++i) {
                const auto whole = static_cast<std::int64_t>(constant.values[i]);
                if (constant.type == ElementType::int32) {
                    const auto narrow = static_cast<std::int32_t>(whole);
                    // memcpy writes the value into the byte buffer without needing an int32 object
                    // at that address.
                    std::memcpy(bytes.data() + i * 4, &narrow, 4);
                } else {
                    std::memcpy(bytes.data() + i * 8, &whole, 8);
                }
            }
        } else {
            copyToTensor(*values, constant.type, bytes.data());
        }
        constants_.emplace(graphName, std::move(bytes));
        // The feed carries the constant's own shape rather than the graph's, which may have open
        // axes. predict uses these dims directly as the tensor's shape, so each must be a real
        // size.
        std::vector<std::int64_t> dims(constant.shape.begin(), constant.shape.end());
        feeds_.push_back({graphName, input.type, dims, Source::constant, graphName});
    }
}

void OnnxBackend::planOutputs(const OnnxGraphMapping& mapping) {
    // A graph output may feed a state and a bundle output (a recurrent network's next hidden state is
    // often both), but never two bundle outputs.
    std::map<std::string, std::string> claimed;
    for (const auto& [name, feature] : description_.outputDescriptionsByName) {
        const std::string graphName = mapping.graphOutputName(name);
        const GraphPort& port = graphOutput(graphName, name);
        auto mapped = mapping.outputs.find(name);
        checkPort(bundle_, name, constraintOf(feature).dataType, constraintOf(feature).shape,
                  mapped != mapping.outputs.end() ? mapped->second.graphType : std::nullopt, port);
        // Only bundle outputs are entered in this map, so a state using the same graph output does
        // not clash.
        auto [other, fresh] = claimed.emplace(graphName, name);
        if (!fresh) {
            throw ModelError::graphMismatch(
                bundle_, name,
                fmt::format("comes from the graph's output \"{}\", which \"{}\" takes already", graphName,
                            other->second));
        }
        yields_.push_back({graphName, port.type, name, false});
    }
    // States are written back after the outputs have taken what they hold.
    std::stable_partition(yields_.begin(), yields_.end(), [](const Yield& yield) { return !yield.isState; });
    // Asks the graph for each distinct output once and gives every yield its position in that
    // list. With outputs from "logits" and "h" and a state from "h", outputNames_ is ["logits",
    // "h"] and the positions are 0, 1 and 1.
    for (Yield& yield : yields_) {
        auto known = std::find(outputNames_.begin(), outputNames_.end(), yield.graphName);
        // For a name not yet listed this is the current size, which is the very position the push
        // below gives it.
        yield.output = static_cast<std::size_t>(known - outputNames_.begin());
        if (known == outputNames_.end()) {
            outputNames_.push_back(yield.graphName);
        }
    }
}

// Wraps every feed as a tensor, runs the graph once and hands out the results in the order of
// yields_. `state` is dereferenced only for state feeds and yields, so it must be non-null, with a
// buffer per state, when the bundle has states.
DictionaryFeatureProvider OnnxBackend::predict(const DictionaryFeatureProvider& inputs,
                                               const ModelState::Buffers* state) {
    std::vector<const char*> inputNames;
    std::vector<OnnxValue> values;
    std::vector<const Value*> feeds;
    // Arrays that do not fit the graph as they are, converted once; they live until the run ends.
    std::vector<std::vector<std::byte>> copies;
    copies.reserve(feeds_.size());
    try {
        for (const Feed& feed : feeds_) {
            std::vector<std::int64_t> dims;
            void* data = nullptr;
            std::size_t byteCount = 0;
            if (feed.source == Source::constant) {
                // The stored bytes are lent to the runtime in place; the dims are the constant's
                // own, set in planConstants.
                auto& bytes = constants_.at(feed.key);
                dims = feed.graphDims;
                data = bytes.data();
                byteCount = bytes.size();
            } else {
                // This pointer ends with the iteration while the tensor may still refer to the
                // array's memory, so `inputs` and `state` must keep the storage alive until the
                // run is over.
                const std::shared_ptr<MultiArray> array =
                    feed.source == Source::input ? inputs.multiArray(feed.key) : state->at(feed.key);
                if (!fitsGraph(array->shape(), feed.graphDims)) {
                    throw ModelError::invalidInput(
                        bundle_, feed.key,
                        fmt::format("shape {} does not fit the graph's input \"{}\" of shape {}",
                                    MultiArrayLayout::text(array->shape()), feed.graphName,
                                    shapeText(feed.graphDims)));
                }
                // Takes the array's real sizes, which replace the graph's open axes: an array of
                // [4, 128] on graph [-1, 128] is passed as [4, 128].
                dims.assign(array->shape().begin(), array->shape().end());
                const bool sameType = sameElementType(array->dataType()) == feed.graphType;
                // Counted in the graph's element type, not the array's: ten float64 values for a
                // float32 input need 40 bytes.
                byteCount = array->count() * elementSize(feed.graphType);
                if (sameType && denseInMemory(*array)) {
                    data = array->dataPointer();
                } else {
                    // An array that differs in both type and layout is counted as a cast only.
                    ++(sameType ? layoutCopies : castCopies);
                    // At least one byte, so that an empty array still has a real address to pass.
                    copies.emplace_back(std::max<std::size_t>(byteCount, 1));
                    copyToTensor(*array, feed.graphType, copies.back().data());
                    data = copies.back().data();
                }
            }
            // `values` owns the tensors and `feeds` holds bare pointers to them, so `values` has
            // to last until the run returns. Names and feeds are pushed together because the
            // runtime pairs them by position.
            values.push_back(session_->wrap(data, byteCount, dims, feed.graphType));
            inputNames.push_back(feed.graphName.c_str());
            feeds.push_back(values.back().get());
        }
        std::vector<const char*> outputNames;
        for (const std::string& name : outputNames_) {
            outputNames.push_back(name.c_str());
        }
        std::vector<TensorOutput> outputs = session_->run(inputNames, feeds, outputNames);

        DictionaryFeatureProvider result;
        for (std::size_t i = 0; i < yields_.size(); ++i) {
            const Yield& yield = yields_[i];
            // A reference, because an output and a state may share one entry. After the output
            // branch has released `value`, the state branch still reads `data`, `dims` and `type`,
            // and the array placed in `result` keeps that memory alive.
            TensorOutput& output = outputs[yield.output];
            if (output.type != yield.graphType || output.dims.size() > MultiArrayLayout::maxRank) {
                throw RuntimeFailure(
                    fmt::format("the graph's output \"{}\" is not of its declared type", yield.graphName));
            }
            std::vector<std::size_t> shape;
            for (std::int64_t size : output.dims) {
                // The sign is tested first, since a -1 cast to unsigned would turn into a huge
                // size.
                if (size < 0 || static_cast<std::uint64_t>(size) > MultiArrayLayout::maxElementCount) {
                    throw RuntimeFailure(fmt::format("the graph's output \"{}\" has shape {}",
                                                     yield.graphName, shapeText(output.dims)));
                }
                shape.push_back(static_cast<std::size_t>(size));
            }
            if (yield.isState) {
                // The buffer is filled in place, through its own strides, so whoever holds the
                // state sees the new values. Since outputs come first in yields_, one that fails
                // to convert throws before any state has changed.
                MultiArray& buffer = *state->at(yield.key);
                if (buffer.shape() != shape) {
                    throw RuntimeFailure(fmt::format(
                        "the graph's output \"{}\" has shape {}, not the state's {}", yield.graphName,
                        shapeText(output.dims), MultiArrayLayout::text(buffer.shape())));
                }
                if (!copyFromTensor(static_cast<const std::byte*>(output.data), output.type, buffer)) {
                    throw RuntimeFailure(
                        fmt::format("the graph's output \"{}\" holds a value beyond int32", yield.graphName));
                }
                continue;
            }
            const MultiArrayDataType arrayType =
                constraintOf(description_.outputDescriptionsByName.at(yield.key)).dataType;
            const std::size_t count = MultiArrayLayout::elementCount(shape);
            std::shared_ptr<MultiArray> array;
            // The runtime's buffer can be adopted only if the types are equal and there is
            // something to own. An empty or null result falls through to a fresh array.
            if (sameElementType(arrayType) == output.type && count > 0 && output.data != nullptr) {
                // The runtime's own buffer, released with the array.
                const Api* api = &session_->api();
                // Ownership leaves `output` here and passes to the deallocator, which wrap runs
                // even when it throws, so the value is released exactly once.
                Value* value = output.value.release();
                array = MultiArray::wrap(output.data, count * arrayType.elementSize(), shape, arrayType,
                                         MultiArrayLayout::denseStrides(shape),
                                         [api, value](void*) { api->releaseValue(value); });
            } else {
                array = MultiArray::make(shape, arrayType);
                // With no elements the copy is skipped, so a null data pointer of an empty output
                // is never read.
                if (count > 0 &&
                    !copyFromTensor(static_cast<const std::byte*>(output.data), output.type, *array)) {
                    throw RuntimeFailure(
                        fmt::format("the graph's output \"{}\" holds a value beyond int32", yield.graphName));
                }
            }
            result.set(yield.key, FeatureValue(array));
        }
        return result;
    } catch (const RuntimeFailure& failure) {
        // Gives failures of wrapping, running and checking the outputs one error that names the
        // bundle.
        throw ModelError::predictionFailed(bundle_, failure.description());
    }
}

} // namespace platform::onnx
