#!/usr/bin/env python3
# Writes the demo arena model data/Kardun/Data/XFiles3/Demo/AreneLOD0.ASE: a round floor in a bowl
# rising to its rim, 4080 units wide, cut from a 20 x 20 grid (squares beyond the rim left out), with
# the crate's planks material; y is written mirrored and the faces wound as a 3ds Max export holds
# them. Run from the source root.
import math
src=open('data/Kardun/Data/XFiles3/Demo/CaisseLOD0.ASE').read().replace('\r','').split('\n')
head='\n'.join(src[:124])
head=head.replace('*COMMENT "Vargants Arena demo mesh"','*COMMENT "Vargants Arena demo arena: a round floor in a bowl, 4080 units wide, y mirrored as 3ds Max exports it"').replace('"Caisse.max"','"Arene.max"')
N=20; side=4080.0; c=side/2; R=side*0.48
step=side/N
def h(x,y):
    r=math.hypot(x-c,y-c)/R
    return 0.0 if r<0.5 else 400.0*min(1.0,(r-0.5)/0.5)
verts=[];idx={};faces=[]
for j in range(N):
    for i in range(N):
        cx=(i+0.5)*step; cy=(j+0.5)*step
        if math.hypot(cx-c,cy-c)>R: continue
        ids=[]
        for (a,b) in [(i,j),(i+1,j),(i,j+1),(i+1,j+1)]:
            if (a,b) not in idx:
                idx[(a,b)]=len(verts); x=a*step; y=b*step; verts.append((x,y,h(x,y)))
            ids.append(idx[(a,b)])
        A,B,C,D=ids
        faces.append((A,D,B)); faces.append((A,C,D))
o=[head,'*GEOMOBJECT {','\t*NODE_NAME "Arene"','\t*NODE_TM {','\t\t*NODE_NAME "Arene"',
'\t\t*INHERIT_POS 0 0 0','\t\t*INHERIT_ROT 0 0 0','\t\t*INHERIT_SCL 0 0 0',
'\t\t*TM_ROW0 1.0000\t0.0000\t0.0000','\t\t*TM_ROW1 0.0000\t1.0000\t0.0000','\t\t*TM_ROW2 0.0000\t0.0000\t1.0000',
'\t\t*TM_ROW3 0.0000\t0.0000\t0.0000','\t\t*TM_POS 0.0000\t0.0000\t0.0000','\t\t*TM_ROTAXIS 0.0000\t0.0000\t0.0000',
'\t\t*TM_ROTANGLE 0.0000','\t\t*TM_SCALE 1.0000\t1.0000\t1.0000','\t\t*TM_SCALEAXIS 0.0000\t0.0000\t0.0000','\t\t*TM_SCALEAXISANG 0.0000','\t}',
'\t*MESH {','\t\t*TIMEVALUE 0','\t\t*MESH_NUMVERTEX %d'%len(verts),'\t\t*MESH_NUMFACES %d'%len(faces),'\t\t*MESH_VERTEX_LIST {']
for k,(x,y,z) in enumerate(verts): o.append('\t\t\t*MESH_VERTEX %4d\t%.4f\t%.4f\t%.4f'%(k,x,-y,z))
o.append('\t\t}'); o.append('\t\t*MESH_FACE_LIST {')
for k,(a,b,d) in enumerate(faces): o.append('\t\t\t*MESH_FACE %4d:    A: %4d B: %4d C: %4d AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0'%(k,a,b,d))
o.append('\t\t}'); o.append('\t\t*MESH_NUMTVERTEX %d'%len(verts)); o.append('\t\t*MESH_TVERTLIST {')
for k,(x,y,z) in enumerate(verts): o.append('\t\t\t*MESH_TVERT %4d\t%.4f\t%.4f\t0.0000'%(k,x/510.0,y/510.0))
o.append('\t\t}'); o.append('\t\t*MESH_NUMTVFACES %d'%len(faces)); o.append('\t\t*MESH_TFACELIST {')
for k,(a,b,d) in enumerate(faces): o.append('\t\t\t*MESH_TFACE %4d\t%d\t%d\t%d'%(k,a,b,d))
o.append('\t\t}'); o.append('\t\t*MESH_NUMCVERTEX 0'); o.append('\t\t*MESH_NORMALS {')
for k,f in enumerate(faces):
    o.append('\t\t\t*MESH_FACENORMAL %d\t0.0000\t0.0000\t1.0000'%k)
    for v in f: o.append('\t\t\t\t*MESH_VERTEXNORMAL %d\t0.0000\t0.0000\t1.0000'%v)
o+=['\t\t}','\t}','\t*PROP_MOTIONBLUR 0','\t*PROP_CASTSHADOW 1','\t*PROP_RECVSHADOW 1','\t*MATERIAL_REF 0','}','']
open('data/Kardun/Data/XFiles3/Demo/AreneLOD0.ASE','w',newline='').write('\r\n'.join(o))
print(len(verts),len(faces))
