#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aUV;     // z: shape, 0 a soft disc, 1 a streak
layout(location = 2) in vec4 aColor;  // linear rgb, alpha
uniform mat4 uViewProj;
out vec3 vUV;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vUV = aUV;
    vColor = aColor;
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
