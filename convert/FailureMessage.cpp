#include "convert/FailureMessage.h"

#include <new>

#include "convert/ConversionError.h"
#include "convert/Messages.h"
#include "reader/LoadError.h"

namespace convert {

FailureMessage DescribeFailure(const std::exception_ptr& failure) noexcept {
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const ConversionError& error) {
            return {error.Message(), error.what()};
        } catch (const morva::reader::LoadError& error) {
            // Whichever outcome it was, the user reads that the document did not load, and why.
            return {kLoadFailed, error.what()};
        } catch (const std::bad_alloc&) {
            return {kUnexpected, "out of memory"};
        } catch (const std::exception& error) {
            // base::Error and its kin: a write the system refused, a document the output format
            // cannot hold, the memory budget.
            return {kUnexpected, error.what()};
        } catch (...) {
            return {kUnexpected, std::string()};
        }
    } catch (...) {
        // Copying the reason ran out of memory: the message alone still tells the user.
        return {kUnexpected, std::string()};
    }
}

}  // namespace convert
