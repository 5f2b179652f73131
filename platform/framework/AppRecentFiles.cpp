// File Open and the recent-file list, kept in the profile file.

#include "CWinApp.h"

#include "CDocTemplate.h"
#include "FileDialog.h"
#include "ProfileFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

void CWinApp::OnFileOpen()
{
    CString path;
    if (!AfxGetOpenFileName(path))
        return;
    CSingleDocTemplate* pTemplate = GetDocTemplate();
    if (pTemplate && pTemplate->OpenDocumentFile(path.GetString()))
        AddToRecentFileList(path.GetString());
}

void CWinApp::AddToRecentFileList(const char* lpszPathName)
{
    const CString path(lpszPathName);
    std::erase(m_recentFiles, path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > m_nMaxMRU)
        m_recentFiles.resize(m_nMaxMRU);
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    m_nMaxMRU = nMaxMRU;
    m_bProfileLoaded = true;
    const CProfileFile profile(AfxProfilePath());
    if (profile.LeftAlone())
        std::fprintf(stderr, "twinlist: the profile %s is not read and not written: %s\n", profile.GetPath().c_str(),
                     profile.LeftAlone()->c_str());
    m_recentFiles.clear();
    for (UINT i = 1; i <= nMaxMRU; ++i) {
        const auto value = profile.Get("Recent File List", "File" + std::to_string(i));
        if (!value || value->empty())
            break;
        m_recentFiles.emplace_back(*value);
    }
    const auto pages = profile.Get("Settings", "PreviewPages");
    m_nNumPreviewPages = pages ? std::atoi(pages->c_str()) : 0;
}

void CWinApp::SaveStdProfileSettings()
{
    // Nothing is written unless there is something to keep: no recent file, no key.
    if (!m_bProfileLoaded || (m_recentFiles.empty() && m_nNumPreviewPages == 0))
        return;
    CProfileFile profile(AfxProfilePath());
    if (profile.LeftAlone())
        return; // said at start
    for (std::size_t i = 0; i < m_recentFiles.size(); ++i)
        profile.Set("Recent File List", "File" + std::to_string(i + 1), std::string(m_recentFiles[i].View()));
    if (m_nNumPreviewPages != 0)
        profile.Set("Settings", "PreviewPages", std::to_string(m_nNumPreviewPages));
    // On the way out there is no window left to tell: say it where a terminal shows it.
    if (!profile.Save())
        std::fprintf(stderr, "twinlist: the recent files could not be saved in the profile %s\n",
                     profile.GetPath().empty() ? "(no home directory)" : profile.GetPath().c_str());
}
