// The document's own SIMS reader, which lives as long as the document.
#include "core/ParvistoPDoc.h"
#include "mis/SIMS.h"

void CParvistoPDoc::SIMSDeleter::operator()(CSIMS* sims) const { delete sims; }

CSIMS& CParvistoPDoc::GetSIMS() {
  if (!m_pSIMS) m_pSIMS.reset(new CSIMS(&Prompter()));
  return *m_pSIMS;
}
