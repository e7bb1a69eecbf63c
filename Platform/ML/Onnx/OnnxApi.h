#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/ML/OnnxElementTypes.h"

namespace platform::onnx {

// ONNX Runtime's C interface, declared here for the entries we call. The library exports one function,
// OrtGetApiBase, whose table gives a versioned table of function pointers; an entry's index in that table
// never changes, so OnnxRuntime reads each entry below by its index from the table of API version 13. No
// header of the runtime is used.

// Opaque objects of the runtime, each released by its own entry.
struct Env;
struct Session;
struct SessionOptions;
struct Value;
struct Status;
struct MemoryInfo;
struct TypeInfo;
struct TensorInfo;
struct RunOptions;
// The runtime's allocator; callers only pass it back to the runtime.
struct Allocator;

// What kind of value a graph port carries; only tensors are run here.
enum class ValueKind : int { unknown = 0, tensor = 1 };

enum class LoggingLevel : int { verbose = 0, info = 1, warning = 2, error = 3, fatal = 4 };
enum class GraphOptimizationLevel : int { disableAll = 0, basic = 1, extended = 2, all = 99 };
enum class ExecutionMode : int { sequential = 0, parallel = 1 };
enum class AllocatorKind : int { device = 0, arena = 1 };
enum class MemoryKind : int { standard = 0 };

struct ApiBase {
    const void* (*getApi)(std::uint32_t version);
    const char* (*getVersionString)();
};
using GetApiBase = const ApiBase* (*)();

// The entries we call, filled from the table by index (the number after each one).
struct Api {
    static constexpr std::uint32_t version = 13;

    int (*getErrorCode)(const Status*);                                                            // 1
    const char* (*getErrorMessage)(const Status*);                                                 // 2
    Status* (*createEnv)(LoggingLevel, const char* identifier, Env** made);                        // 3
    Status* (*createSession)(const Env*, const char* path, const SessionOptions*, Session** made); // 7
    Status* (*createSessionFromArray)(const Env*, const void* graph, std::size_t bytes, const SessionOptions*,
                                      Session** made); // 8
    Status* (*run)(Session*, const RunOptions*, const char* const* inputNames, const Value* const* inputs,
                   std::size_t inputCount, const char* const* outputNames, std::size_t outputCount,
                   Value** outputs);                                                             // 9
    Status* (*createSessionOptions)(SessionOptions** made);                                      // 10
    Status* (*setSessionExecutionMode)(SessionOptions*, ExecutionMode);                          // 13
    Status* (*disableCpuMemArena)(SessionOptions*);                                              // 19
    Status* (*setSessionLogSeverityLevel)(SessionOptions*, int level);                           // 22
    Status* (*setSessionGraphOptimizationLevel)(SessionOptions*, GraphOptimizationLevel);        // 23
    Status* (*setIntraOpNumThreads)(SessionOptions*, int threads);                               // 24
    Status* (*setInterOpNumThreads)(SessionOptions*, int threads);                               // 25
    Status* (*sessionGetInputCount)(const Session*, std::size_t* count);                         // 30
    Status* (*sessionGetOutputCount)(const Session*, std::size_t* count);                        // 31
    Status* (*sessionGetInputTypeInfo)(const Session*, std::size_t index, TypeInfo** made);      // 33
    Status* (*sessionGetOutputTypeInfo)(const Session*, std::size_t index, TypeInfo** made);     // 34
    Status* (*sessionGetInputName)(const Session*, std::size_t index, Allocator*, char** made);  // 36
    Status* (*sessionGetOutputName)(const Session*, std::size_t index, Allocator*, char** made); // 37
    Status* (*createTensorWithDataAsOrtValue)(const MemoryInfo*, void* data, std::size_t byteCount,
                                              const std::int64_t* shape, std::size_t rank, ElementType,
                                              Value** made);                               // 49
    Status* (*isTensor)(const Value*, int* answer);                                        // 50
    Status* (*getTensorMutableData)(Value*, void** data);                                  // 51
    Status* (*castTypeInfoToTensorInfo)(const TypeInfo*, const TensorInfo** info);         // 55
    Status* (*getOnnxTypeFromTypeInfo)(const TypeInfo*, ValueKind* kind);                  // 56
    Status* (*getTensorElementType)(const TensorInfo*, ElementType* type);                 // 60
    Status* (*getDimensionsCount)(const TensorInfo*, std::size_t* rank);                   // 61
    Status* (*getDimensions)(const TensorInfo*, std::int64_t* sizes, std::size_t rank);    // 62
    Status* (*getTensorTypeAndShape)(const Value*, TensorInfo** made);                     // 65
    Status* (*createCpuMemoryInfo)(AllocatorKind, MemoryKind, MemoryInfo** made);          // 69
    Status* (*allocatorFree)(Allocator*, void* pointer);                                   // 76
    Status* (*getAllocatorWithDefaultOptions)(Allocator** allocator);                      // 78
    void (*releaseEnv)(Env*);                                                              // 92
    void (*releaseStatus)(Status*);                                                        // 93
    void (*releaseMemoryInfo)(MemoryInfo*);                                                // 94
    void (*releaseSession)(Session*);                                                      // 95
    void (*releaseValue)(Value*);                                                          // 96
    void (*releaseTypeInfo)(TypeInfo*);                                                    // 98
    void (*releaseTensorInfo)(TensorInfo*);                                                // 99
    void (*releaseSessionOptions)(SessionOptions*);                                        // 100
    Status* (*addSessionConfigEntry)(SessionOptions*, const char* key, const char* value); // 130
};

} // namespace platform::onnx
