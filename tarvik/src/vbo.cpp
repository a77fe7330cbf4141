// GenVBO: one static mesh in three client arrays, uploaded once into three buffer objects and
// drawn from them with one call.
#include "failure_report.h"
#include "gl_extensions.h"
#include "tarvik/tvk_optimize.h"

namespace TVK_Optimize {

namespace {

constexpr int PENDING_ERROR_LIMIT = 16;

template <typename Element>
bool HoldsCount(const std::vector<Element>& Array, std::int32_t Count)
{
    return Count >= 0 && Array.size() >= std::size_t(Count);
}

template <typename Element>
void ReleaseArray(std::vector<Element>& Array)
{
    std::vector<Element>().swap(Array);
}

template <typename Element>
bool InArray(const std::vector<Element>& Array, std::int32_t Num)
{
    return Num >= 0 && std::size_t(Num) < Array.size();
}

void UploadArray(const Tarvik::VertexBufferFunctions& gl, GLuint& Buffer, std::size_t Bytes,
                 const void* Data)
{
    gl.GenBuffers(1, &Buffer);
    gl.BindBuffer(GL_ARRAY_BUFFER_ARB, Buffer);
    gl.BufferData(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(Bytes), Data, GL_STATIC_DRAW_ARB);
}

bool HoldsBuffers(const GenVBO& VBO)
{
    return VBO.VBOVertices != 0 || VBO.VBONormal != 0 || VBO.VBOTexCoords != 0;
}

void ForgetBuffers(GenVBO& VBO)
{
    VBO.VBOVertices = VBO.VBONormal = VBO.VBOTexCoords = 0;
    VBO.VBOContext = nullptr;
}

void DeleteBuffers(const Tarvik::VertexBufferFunctions& gl, GenVBO& VBO)
{
    const GLuint names[3] = {VBO.VBOVertices, VBO.VBONormal, VBO.VBOTexCoords};
    gl.DeleteBuffers(3, names);
    ForgetBuffers(VBO);
}

} // namespace

void GenVBO::SetVBO()
{
    using Tarvik::ReportFailure;
    if (!Tarvik::HasVertexBufferObjects()) {
        ReportFailure("SetVBO: no vertex buffer objects in the current rendering context");
        return;
    }
    // Uploaded once: a second call would leak three buffers and upload empty arrays.
    if (HoldsBuffers(*this)) {
        ReportFailure("SetVBO: the mesh is already uploaded (Release() it first)");
        return;
    }
    // Arrays shorter than the count would be read past their end.
    if (!HoldsCount(Vert, VertCount) || !HoldsCount(Norm, VertCount) ||
        !HoldsCount(TexCoord, VertCount)) {
        ReportFailure("SetVBO: the arrays hold fewer than VertCount (%d) elements", int(VertCount));
        return;
    }

    const Tarvik::VertexBufferFunctions& gl = Tarvik::VertexBuffers();
    const std::size_t count = std::size_t(VertCount);
    // An error left by the program is not ours to report as the upload's. Bounded: OpenGL keeps
    // at most one flag per error kind.
    for (int flag = 0; flag < PENDING_ERROR_LIMIT && glGetError() != GL_NO_ERROR; ++flag) {
    }
    UploadArray(gl, VBOVertices, count * sizeof(TGLVector), Vert.data());
    UploadArray(gl, VBONormal, count * sizeof(TGLVector), Norm.data());
    UploadArray(gl, VBOTexCoords, count * sizeof(TGLTexCoord), TexCoord.data());
    // A driver out of memory keeps the mesh in its arrays rather than in empty buffers.
    if (glGetError() == GL_OUT_OF_MEMORY) {
        DeleteBuffers(gl, *this);
        ReportFailure("SetVBO: the driver cannot hold %llu bytes of vertex data",
                      static_cast<unsigned long long>(count) * 32u);
        return;
    }
    VBOContext = wglGetCurrentContext();
    FreeMem();
}

void GenVBO::Release()
{
    if (HoldsBuffers(*this)) {
        // Without a context they cannot be deleted now; kept for a call in their own.
        if (!Tarvik::HasVertexBufferObjects()) {
            Tarvik::ReportFailure("Release: no rendering context with vertex buffer objects "
                                  "is current; the buffer objects are kept");
            FreeMem();
            return;
        }
        // In another context the same names may be another mesh's: deleting them there would
        // destroy its buffers. These stay with their own context and go with it.
        if (VBOContext != nullptr && VBOContext != wglGetCurrentContext()) {
            Tarvik::ReportFailure("Release: the buffer objects belong to another rendering "
                                  "context; their names are forgotten, nothing is deleted");
            ForgetBuffers(*this);
        } else {
            DeleteBuffers(Tarvik::VertexBuffers(), *this);
        }
    }
    FreeMem();
    VertCount = 0;
}

void GenVBO::Draw(GLenum Mode)
{
    Tarvik::TwoSideOn();
    // Without buffers (never uploaded) the pointers below would address client memory at 0.
    const bool uploaded = VBOVertices != 0 && VBONormal != 0 && VBOTexCoords != 0;
    if (uploaded && Tarvik::HasOpenGL13() && Tarvik::HasVertexBufferObjects()) {
        const Tarvik::VertexBufferFunctions& gl = Tarvik::VertexBuffers();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.BindBuffer(GL_ARRAY_BUFFER_ARB, VBOVertices);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        gl.BindBuffer(GL_ARRAY_BUFFER_ARB, VBONormal);
        glNormalPointer(GL_FLOAT, 0, nullptr);
        gl.BindBuffer(GL_ARRAY_BUFFER_ARB, VBOTexCoords);
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        glDrawArrays(Mode, 0, VertCount);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    Tarvik::TwoSideOff();
}

void GenVBO::FreeMem()
{
    ReleaseArray(Vert);
    ReleaseArray(Norm);
    ReleaseArray(TexCoord);
}

std::int32_t GenVBO::GetNumTriangles() const { return VertCount / 3; }

// The writers never grow the arrays; an index outside them writes nothing.
void VBOVertex3f(GenVBO& VBO, std::int32_t Num, float X, float Y, float Z)
{
    if (InArray(VBO.Vert, Num)) VBO.Vert[std::size_t(Num)] = TGLVector{X, Y, Z};
}

void VBONormal3f(GenVBO& VBO, std::int32_t Num, float X, float Y, float Z)
{
    if (InArray(VBO.Norm, Num)) VBO.Norm[std::size_t(Num)] = TGLVector{X, Y, Z};
}

void VBOTexCoord2f(GenVBO& VBO, std::int32_t Num, float S, float T)
{
    if (InArray(VBO.TexCoord, Num)) VBO.TexCoord[std::size_t(Num)] = TGLTexCoord{S, T};
}

} // namespace TVK_Optimize
