
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
#if MODEL
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aTangent;  // w: the bitangent's handedness
out vec2 vUV;
out vec4 vTangent;
#endif
#if SKINNED
layout(location = 4) in vec4 aJoints;   // joint indices (as floats)
layout(location = 5) in vec4 aWeights;
uniform mat4 uBones[64];  // kMaxSkinJoints: each joint's placement times its inverse bind
#endif
#if SHADOW > 0
uniform mat4 uShadowMatrix;
out vec4 vShadow;
#endif
void main() {
    vec4 pos = vec4(aPos, 1.0);
    vec3 nrm = aNormal;
#if SKINNED
    mat4 skin = aWeights.x * uBones[int(aJoints.x)] + aWeights.y * uBones[int(aJoints.y)] +
                aWeights.z * uBones[int(aJoints.z)] + aWeights.w * uBones[int(aJoints.w)];
    pos = skin * pos;
    nrm = mat3(skin) * nrm;
#endif
    vec4 w = uModel * pos;
    vWorld = w.xyz;
    vNormal = normalize(uNormalMatrix * nrm);
#if MODEL
    vUV = aUV;
#if SKINNED
    vTangent = vec4(normalize(mat3(uModel) * (mat3(skin) * aTangent.xyz)), aTangent.w);
#else
    vTangent = vec4(normalize(mat3(uModel) * aTangent.xyz), aTangent.w);
#endif
#endif
#if SHADOW > 0
    // A small push along the normal keeps lit faces from shadowing themselves.
    vShadow = uShadowMatrix * vec4(w.xyz + vNormal * 0.02, 1.0);
#endif
    gl_Position = uViewProj * w;
}
