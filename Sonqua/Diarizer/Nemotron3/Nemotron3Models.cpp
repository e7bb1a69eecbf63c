#include "Sonqua/Diarizer/Nemotron3/Nemotron3Models.h"

#include <algorithm>

#include "Platform/Accelerate/Float16.h"
#include "Platform/Accelerate/VectorCopy.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Error.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;
using Shape = std::vector<std::size_t>;

namespace {

// The element type the model declares for an output; Float16 when it declares none.
MultiArrayDataType declaredOutputType(const platform::Model& model, const std::string& name) {
    const auto& outputs = model.modelDescription().outputDescriptionsByName;
    const auto found = outputs.find(name);
    if (found == outputs.end() || found->second.type != platform::FeatureType::multiArray ||
        !found->second.multiArrayConstraint) {
        return MultiArrayDataType::float16;
    }
    return found->second.multiArrayConstraint->dataType;
}

std::size_t bufferFrames(int frames) {
    if (frames < 0) {
        throw Nemotron3Error::invalidState("the configuration has a negative size");
    }
    return static_cast<std::size_t>(frames);
}

// The row-major strides of a shape.
Shape denseStrides(const Shape& shape) {
    Shape strides(shape.size(), 1);
    for (std::size_t i = shape.size(); i > 1; --i) {
        strides[i - 2] = strides[i - 1] * shape[i - 1];
    }
    return strides;
}

void readElementByElement(const MultiArray& array, std::vector<float>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(array.number(i));
    }
}

} // namespace

Nemotron3Models::Nemotron3Models(const Nemotron3Config& config, std::shared_ptr<platform::Model> model,
                                 std::vector<float> silenceEmbedding,
                                 std::optional<std::vector<float>> preEncodeProjection,
                                 double compilationDuration)
    : model_(std::move(model)),
      silenceEmbedding_(std::make_shared<const std::vector<float>>(std::move(silenceEmbedding))),
      preEncodeProjection_(
          std::make_shared<const std::optional<std::vector<float>>>(std::move(preEncodeProjection))),
      compilationDuration_(compilationDuration), buffers_(std::make_shared<Buffers>()) {
    const std::size_t dims = Nemotron3Config::preEncoderDims;
    const std::size_t speakers = Nemotron3Config::numSpeakers;
    const std::size_t window = bufferFrames(config.chunkLen) + bufferFrames(config.chunkLeftContext) +
                               bufferFrames(config.chunkRightContext);
    const std::size_t cache = bufferFrames(config.spkcacheLen);
    const std::size_t fifo = bufferFrames(config.fifoLen);
    const std::size_t total = cache + fifo + window;
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;

    Buffers& b = *buffers_;
    b.chunkArray = b.memoryOptimizer.createAlignedArray(
        {1, window * Nemotron3Config::subsamplingFactor, Nemotron3Config::melFeatures}, f32);
    b.chunkLengthArray = b.memoryOptimizer.createAlignedArray({1}, i32);
    b.spkcacheArray = b.memoryOptimizer.createAlignedArray({1, cache, dims}, f32);
    b.spkcacheLengthArray = b.memoryOptimizer.createAlignedArray({1}, i32);
    b.fifoArray = b.memoryOptimizer.createAlignedArray({1, fifo, dims}, f32);
    b.fifoLengthArray = b.memoryOptimizer.createAlignedArray({1}, i32);
    if (config.splitGraph) {
        b.packedArray = b.memoryOptimizer.createAlignedArray({1, total, dims}, f32);
        b.attnBiasArray = MultiArray::make({1, 1, 1, total}, f32);
        b.outputMaskArray = MultiArray::make({1, total, 1}, f32);
    }
    b.predsBacking = MultiArray::make({1, total, speakers}, declaredOutputType(*model_, "speaker_preds"));
    b.hiresBacking = MultiArray::make({1, total * Nemotron3Config::upsampleFactor, speakers},
                                      declaredOutputType(*model_, "speaker_preds_10ms"));
    b.predictionOptions.outputBackings.emplace("speaker_preds", b.predsBacking);
    b.predictionOptions.outputBackings.emplace("speaker_preds_10ms", b.hiresBacking);
    if (!config.splitGraph) {
        b.embsBacking =
            MultiArray::make({1, window, dims}, declaredOutputType(*model_, "chunk_pre_encode_embs"));
        b.predictionOptions.outputBackings.emplace("chunk_pre_encode_embs", b.embsBacking);
    }
}

std::vector<float> Nemotron3Models::floats(const MultiArray& array) {
    std::vector<float> values;
    floats(array, values);
    return values;
}

void Nemotron3Models::floats(const MultiArray& array, std::vector<float>& values) {
    const std::size_t count = array.count();
    const Shape& shape = array.shape();
    const Shape& strides = array.strides();
    values.resize(count);
    if (count == 0) {
        return;
    }
    if (strides.empty() || strides.back() != 1) {
        readElementByElement(array, values);
        return;
    }
    // A matrix of rows × columns whose rows lie rowStep elements apart.
    std::size_t rows = 1;
    std::size_t columns = count;
    std::size_t rowStep = count;
    const std::size_t rank = shape.size();
    const bool leadingOnes =
        rank >= 2 && std::all_of(shape.begin(), shape.end() - 2, [](std::size_t d) { return d == 1; });
    if (leadingOnes) {
        rows = shape[rank - 2];
        columns = shape[rank - 1];
        rowStep = strides[rank - 2];
    } else if (strides != denseStrides(shape)) {
        readElementByElement(array, values);
        return;
    }

    if (array.dataType() == MultiArrayDataType::float16) {
        // Widened row by row, skipping any padding between rows.
        const std::uint16_t* source = array.data<std::uint16_t>();
        for (std::size_t r = 0; r < rows; ++r) {
            platform::convertHalfToFloat(source + r * rowStep, values.data() + r * columns, columns);
        }
        return;
    }
    if (array.dataType() == MultiArrayDataType::float32) {
        const float* source = array.data<float>();
        for (std::size_t r = 0; r < rows; ++r) {
            platform::copyFloats(source + r * rowStep, values.data() + r * columns, columns);
        }
        return;
    }
    readElementByElement(array, values);
}

} // namespace sonqua
