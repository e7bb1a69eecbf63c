#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Sonqua/G2P/Mandarin/MandarinBertTokenizer.h"
#include "Sonqua/G2P/Mandarin/MandarinPolyphoneCatalog.h"

namespace platform {
class Model;
}

namespace sonqua {

// Picks one reading per occurrence of a polyphonic character from its sentence with the g2pW model,
// a BERT-style classifier: inputs "input_ids", "attention_mask", "token_type_ids" ([1, L] int32) and
// "target_position" ([1] int32), output "logits" with one score per catalog label. It holds no
// mutable state, so several threads may call it at once; the model runs one prediction at a time.
class MandarinG2pwModel {
public:
    class InferenceError : public platform::Error {
    public:
        enum class Case { missingOutput, shapeMismatch };
        // "g2pW model output '<name>' is missing"
        static InferenceError missingOutput(const std::string& name);
        // "g2pW shape mismatch: <detail>"
        static InferenceError shapeMismatch(const std::string& detail);
        Case errorCase() const { return case_; }

    private:
        InferenceError(Case errorCase, const std::string& description)
            : platform::Error(description), case_(errorCase) {}
        Case case_;
    };

    // `maxLength` is the model's fixed input length, special tokens included (512 for the shipped
    // model); throws std::invalid_argument for a null model or a length below 2.
    MandarinG2pwModel(std::shared_ptr<platform::Model> model, MandarinBertTokenizer tokenizer,
                      MandarinPolyphoneCatalog catalog, int maxLength);

    // Character index to the chosen label for each target that lies inside the encoded window and
    // has candidates; one prediction per such target, in order. The best-scoring candidate wins, the
    // earlier on a tie, the first when none scores. An error of any prediction ends the call.
    std::map<int, std::string> disambiguate(const std::vector<std::string>& chars,
                                            const std::vector<int>& targets) const;

    const MandarinBertTokenizer& tokenizer() const { return tokenizer_; }
    const MandarinPolyphoneCatalog& catalog() const { return catalog_; }
    int maxLength() const { return maxLength_; }

private:
    std::vector<float> runOne(const MandarinBertTokenizer::Encoded& encoded, int targetPosition) const;

    std::shared_ptr<platform::Model> model_;
    MandarinBertTokenizer tokenizer_;
    MandarinPolyphoneCatalog catalog_;
    int maxLength_;
};

} // namespace sonqua
