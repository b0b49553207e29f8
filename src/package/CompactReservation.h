#pragma once

#include "ui/CommonDialogs.h"
#include "workspace/TD.h"

namespace orvo {

// The data module's archive component serves one build or installation at a
// time. Both give the message loop its turn, so a second one could start from
// a window meanwhile: it would move the component to another file under the
// first one, or see every call refused as busy and end as if it had worked.
// The second one is refused at its start instead.
class CompactReservation {
public:
    explicit CompactReservation(TD &data) : m_data(data)
    {
        if (m_data.CompactInUse)
            FailWith({QStringLiteral("Outra geração ou instalação de pacote está em andamento."), QStringLiteral("\r"),
                      QStringLiteral("Aguarde o fim dela e tente novamente.")});
        m_data.CompactInUse = true;
    }
    ~CompactReservation() { m_data.CompactInUse = false; }
    CompactReservation(const CompactReservation &) = delete;
    CompactReservation &operator=(const CompactReservation &) = delete;

private:
    TD &m_data;
};

} // namespace orvo
