#!/usr/bin/python3
"""The model converter on tiny TensorFlow Lite models built here.

Usage: tflite_to_onnx_test.py CONVERTER [unittest arguments]
"""

import os
import subprocess
import sys
import tempfile
import unittest

import flatbuffers
import numpy as np
import onnx
from onnx import numpy_helper

CONVERTER = None

ADD = 0
SOFTMAX = 25  # an operator the face and hand models do not use


def int_vector(builder, values):
    builder.StartVector(4, len(values), 4)
    for v in reversed(values):
        builder.PrependInt32(v)
    return builder.EndVector()


def offset_vector(builder, offsets):
    builder.StartVector(4, len(offsets), 4)
    for o in reversed(offsets):
        builder.PrependUOffsetTRelative(o)
    return builder.EndVector()


def tensor(builder, name, shape, buffer):
    name = builder.CreateString(name)
    shape = int_vector(builder, shape)
    builder.StartObject(8)
    builder.PrependUOffsetTRelativeSlot(0, shape, 0)
    builder.PrependInt8Slot(1, 0, 0)  # FLOAT32
    builder.PrependUint32Slot(2, buffer, 0)
    builder.PrependUOffsetTRelativeSlot(3, name, 0)
    return builder.EndObject()


def one_operator_model(code, constant):
    """input [1,4,4,2] → operator(input, constant [1,1,2]) → output [1,4,4,2]."""
    b = flatbuffers.Builder(0)
    data = b.CreateByteVector(np.asarray(constant, np.float32).tobytes())
    b.StartObject(3)
    buffers = [b.EndObject()]  # buffer 0: the empty sentinel
    b.StartObject(3)
    b.PrependUOffsetTRelativeSlot(0, data, 0)
    buffers.append(b.EndObject())
    tensors = [tensor(b, "input", [1, 4, 4, 2], 0), tensor(b, "constant", [1, 1, 2], 1),
               tensor(b, "output", [1, 4, 4, 2], 0)]
    ins, outs = int_vector(b, [0, 1]), int_vector(b, [2])
    b.StartObject(9)
    b.PrependUint32Slot(0, 0, 0)
    b.PrependUOffsetTRelativeSlot(1, ins, 0)
    b.PrependUOffsetTRelativeSlot(2, outs, 0)
    op = b.EndObject()
    tensor_vector, op_vector = offset_vector(b, tensors), offset_vector(b, [op])
    graph_ins, graph_outs = int_vector(b, [0]), int_vector(b, [2])
    b.StartObject(5)
    b.PrependUOffsetTRelativeSlot(0, tensor_vector, 0)
    b.PrependUOffsetTRelativeSlot(1, graph_ins, 0)
    b.PrependUOffsetTRelativeSlot(2, graph_outs, 0)
    b.PrependUOffsetTRelativeSlot(3, op_vector, 0)
    graph = b.EndObject()
    b.StartObject(4)
    b.PrependInt8Slot(0, min(code, 127), 0)
    b.PrependInt32Slot(3, code, 0)
    opcode = b.EndObject()
    codes, graphs, buffer_vector = (offset_vector(b, [opcode]), offset_vector(b, [graph]),
                                    offset_vector(b, buffers))
    b.StartObject(5)
    b.PrependUint32Slot(0, 3, 0)
    b.PrependUOffsetTRelativeSlot(1, codes, 0)
    b.PrependUOffsetTRelativeSlot(2, graphs, 0)
    b.PrependUOffsetTRelativeSlot(4, buffer_vector, 0)
    b.Finish(b.EndObject(), file_identifier=b"TFL3")
    return bytes(b.Output())


class ConverterTest(unittest.TestCase):
    def convert(self, model):
        with tempfile.TemporaryDirectory() as tmp:
            source, target = os.path.join(tmp, "m.tflite"), os.path.join(tmp, "m.onnx")
            with open(source, "wb") as f:
                f.write(model)
            run = subprocess.run([sys.executable, CONVERTER, source, target],
                                 capture_output=True, text=True)
            loaded = onnx.load(target) if run.returncode == 0 else None
            return run, loaded

    def test_known_operator_becomes_an_nchw_graph_with_the_declared_output(self):
        run, model = self.convert(one_operator_model(ADD, [0.25, 0.5]))
        self.assertEqual(run.returncode, 0, run.stderr)
        onnx.checker.check_model(model)
        dims = lambda v: [d.dim_value for d in v.type.tensor_type.shape.dim]
        self.assertEqual(dims(model.graph.input[0]), [1, 2, 4, 4])
        self.assertEqual(dims(model.graph.output[0]), [1, 4, 4, 2])
        add = next(n for n in model.graph.node if n.op_type == "Add")
        constant = next(i for i in model.graph.initializer if i.name == add.input[1])
        # One value per channel, broadcast over the NCHW layout.
        np.testing.assert_array_equal(numpy_helper.to_array(constant),
                                      np.array([0.25, 0.5], np.float32).reshape(1, 2, 1, 1))

    def test_unknown_operator_stops_the_conversion(self):
        run, model = self.convert(one_operator_model(SOFTMAX, [0.0, 0.0]))
        self.assertNotEqual(run.returncode, 0)
        self.assertIn(f"unsupported TensorFlow Lite operator {SOFTMAX}", run.stderr)
        self.assertIsNone(model)

    def test_a_file_that_is_no_model_stops_the_conversion(self):
        run, _ = self.convert(b"\0" * 64)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("not a TensorFlow Lite model", run.stderr)


if __name__ == "__main__":
    CONVERTER = sys.argv.pop(1)
    unittest.main()
